"""Small signal toolkit for the clip generator: float32 arrays, oscillators, envelopes,
filters, mixing, a bridge to sox for the heavy effects (reverb, long filters, resampling) and
the loudness measure used by the mastering step.

A mono signal is an array('f'); a stereo one a (left, right) pair of equal length. Elementwise
work goes through map() so that the loops run in C; only the recursive parts (filters,
oscillators with changing pitch) are plain Python loops.
"""

import math
import operator
import os
import subprocess
import tempfile
from array import array
from itertools import accumulate, repeat

TAU = 2 * math.pi


class Ctx:
    """Sample rate and random source of the clip being made."""

    def __init__(self, sr, rng, tmpdir):
        self.sr = sr
        self.rng = rng
        self.tmpdir = tmpdir

    def n(self, seconds):
        return max(0, int(round(seconds * self.sr)))


# --- arrays --------------------------------------------------------------------------------

def zeros(n):
    return array('f', bytes(4 * n))


def const(n, v):
    return array('f', repeat(v, n))


def add(a, b):
    if len(a) != len(b):
        n = max(len(a), len(b))
        a, b = fit(a, n), fit(b, n)
    return array('f', map(operator.add, a, b))


def mul(a, b):
    return array('f', map(operator.mul, a, b))


def gain(a, g):
    return array('f', map(float(g).__mul__, a))


def fit(a, n):
    if len(a) >= n:
        return a[:n]
    return a + zeros(n - len(a))


def concat(*parts):
    out = array('f')
    for p in parts:
        out.extend(p)
    return out


def mix(dst, src, at=0, g=1.0):
    """Adds src * g into dst from sample `at` on (in place, clipped to dst)."""
    if at < 0:
        src = src[-at:]
        at = 0
    m = min(len(src), len(dst) - at)
    if m <= 0:
        return dst
    s = src[:m] if g == 1.0 else array('f', map(float(g).__mul__, src[:m]))
    dst[at:at + m] = array('f', map(operator.add, dst[at:at + m], s))
    return dst


def peak(a):
    if not a:
        return 0.0
    return max(max(a), -min(a))


def rms(a):
    if not a:
        return 0.0
    return math.sqrt(sum(map(operator.mul, a, a)) / len(a))


def normalize(a, level=1.0):
    p = peak(a)
    return gain(a, level / p) if p > 0 else a


def db(x):
    return 10 ** (x / 20.0)


def reverse(a):
    b = array('f', a)
    b.reverse()
    return b


def clip(a, lim=1.0):
    return array('f', (lim if x > lim else -lim if x < -lim else x for x in a))


def softclip(a, drive=1.0):
    t = math.tanh
    return array('f', (t(drive * x) for x in a))


# --- noise ---------------------------------------------------------------------------------

def noise(ctx, n):
    r = ctx.rng.random
    return array('f', (2.0 * r() - 1.0 for _ in range(n)))


def pink(ctx, n):
    """Pink noise (Paul Kellet's filter), about unit peak."""
    r = ctx.rng.random
    b0 = b1 = b2 = b3 = b4 = b5 = b6 = 0.0
    out = array('f', bytes(4 * n))
    for i in range(n):
        w = 2.0 * r() - 1.0
        b0 = 0.99886 * b0 + w * 0.0555179
        b1 = 0.99332 * b1 + w * 0.0750759
        b2 = 0.96900 * b2 + w * 0.1538520
        b3 = 0.86650 * b3 + w * 0.3104856
        b4 = 0.55000 * b4 + w * 0.5329522
        b5 = -0.7616 * b5 - w * 0.0168980
        out[i] = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.11
        b6 = w * 0.115926
    return out


def brown(ctx, n):
    r = ctx.rng.random
    out = array('f', bytes(4 * n))
    y = 0.0
    for i in range(n):
        y = 0.998 * y + 0.06 * (2.0 * r() - 1.0)
        out[i] = y
    return out


# --- envelopes -----------------------------------------------------------------------------

def env(ctx, points, n=None, curve=1.0):
    """Piecewise envelope through (seconds, value) points; held after the last one.
    curve > 1 bends each segment towards its end value late (exponential-like decays)."""
    sr = ctx.sr
    if n is None:
        n = ctx.n(points[-1][0])
    out = array('f')
    for (t0, v0), (t1, v1) in zip(points, points[1:]):
        i0, i1 = int(round(t0 * sr)), int(round(t1 * sr))
        m = max(0, min(i1, n) - i0)
        if m <= 0:
            continue
        span = max(1, i1 - i0)
        if curve == 1.0:
            step = (v1 - v0) / span
            out.extend(array('f', (v0 + step * k for k in range(m))))
        else:
            out.extend(array('f', (v1 + (v0 - v1) * (1 - k / span) ** curve for k in range(m))))
    if len(out) < n:
        out.extend(repeat(points[-1][1], n - len(out)))
    return out[:n]


def decay(ctx, n, tau, attack=0.0005):
    """Fast linear attack, then exp(-t / tau)."""
    sr = ctx.sr
    na = max(1, int(attack * sr))
    k = math.exp(-1.0 / (tau * sr))
    a = array('f', (i / na for i in range(min(na, n))))
    if n > na:
        a.extend(accumulate(repeat(k, n - na - 1), operator.mul, initial=1.0))
    return a[:n]


def fade(a, sr, fin=0.005, fout=0.02):
    a = array('f', a)
    ni = min(len(a), int(fin * sr))
    no = min(len(a), int(fout * sr))
    for i in range(ni):
        a[i] *= i / ni
    for i in range(no):
        a[len(a) - 1 - i] *= i / no
    return a


# --- oscillators ---------------------------------------------------------------------------

def _freqs(f, n):
    return repeat(float(f), n) if isinstance(f, (int, float)) else f


def phase(ctx, f, n, start=0.0):
    """Phase in cycles (unbounded) of an oscillator at frequency f (number or array)."""
    inv = 1.0 / ctx.sr
    return array('d', accumulate(map(inv.__mul__, _freqs(f, n)), initial=start))[:n]


def sine(ctx, f, n, start=0.0):
    ph = phase(ctx, f, n, start)
    return array('f', map(math.sin, map(TAU.__mul__, ph)))


def saw(ctx, f, n, start=0.0):
    """Band-limited (polyBLEP) rising sawtooth in [-1, 1]."""
    inv = 1.0 / ctx.sr
    out = array('f', bytes(4 * n))
    p = start % 1.0
    i = 0
    for fr in _freqs(f, n):
        dt = fr * inv
        v = 2.0 * p - 1.0
        if p < dt:
            t = p / dt
            v -= t + t - t * t - 1.0
        elif p > 1.0 - dt:
            t = (p - 1.0) / dt
            v -= t * t + t + t + 1.0
        out[i] = v
        i += 1
        p += dt
        if p >= 1.0:
            p -= 1.0
    return out


def square(ctx, f, n, duty=0.5, start=0.0):
    """Band-limited pulse wave (difference of two sawtooths)."""
    a = saw(ctx, f, n, start)
    b = saw(ctx, f, n, start + duty)
    return array('f', map(operator.sub, a, b))


def tri(ctx, f, n, start=0.0):
    ph = phase(ctx, f, n, start + 0.25)
    return array('f', (4.0 * abs((p % 1.0) - 0.5) - 1.0 for p in ph))


def vibrato(ctx, f0, n, rate, depth_cents, jitter=0.0):
    """Frequency array: f0 (number or array) with sine vibrato and optional slow random drift."""
    lfo = sine(ctx, rate, n)
    base = _freqs(f0, n)
    d = depth_cents / 1200.0
    f = array('f', (b * 2 ** (d * l) for b, l in zip(base, lfo)))
    if jitter:
        drift = smooth_noise(ctx, n, 8.0)
        f = array('f', (x * 2 ** (jitter / 1200.0 * j) for x, j in zip(f, drift)))
    return f


def glide(ctx, points, n=None):
    """Frequency array gliding exponentially through (seconds, Hz) points."""
    lg = env(ctx, [(t, math.log(v)) for t, v in points], n)
    return array('f', map(math.exp, lg))


def smooth_noise(ctx, n, rate):
    """Random curve in about [-1, 1] changing `rate` times per second (cosine interpolated)."""
    step = max(1, int(ctx.sr / rate))
    pts = [ctx.rng.uniform(-1, 1) for _ in range(n // step + 2)]
    out = array('f', bytes(4 * n))
    for i in range(n):
        k, r = divmod(i, step)
        t = (1 - math.cos(math.pi * r / step)) * 0.5
        out[i] = pts[k] * (1 - t) + pts[k + 1] * t
    return out


# --- filters -------------------------------------------------------------------------------

def biquad_coefs(sr, kind, f, q=0.7071, gain_db=0.0):
    """RBJ cookbook biquad: returns (b0, b1, b2, a1, a2) normalised by a0."""
    f = min(max(f, 1.0), sr * 0.49)
    w = TAU * f / sr
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2 * q)
    A = 10 ** (gain_db / 40)
    if kind == 'lp':
        b = ((1 - cw) / 2, 1 - cw, (1 - cw) / 2)
        a = (1 + alpha, -2 * cw, 1 - alpha)
    elif kind == 'hp':
        b = ((1 + cw) / 2, -(1 + cw), (1 + cw) / 2)
        a = (1 + alpha, -2 * cw, 1 - alpha)
    elif kind == 'bp':
        b = (alpha, 0.0, -alpha)
        a = (1 + alpha, -2 * cw, 1 - alpha)
    elif kind == 'notch':
        b = (1.0, -2 * cw, 1.0)
        a = (1 + alpha, -2 * cw, 1 - alpha)
    elif kind == 'peak':
        b = (1 + alpha * A, -2 * cw, 1 - alpha * A)
        a = (1 + alpha / A, -2 * cw, 1 - alpha / A)
    elif kind in ('lowshelf', 'highshelf'):
        s = 1 if kind == 'lowshelf' else -1
        sq = 2 * math.sqrt(A) * alpha
        b = (A * ((A + 1) - s * (A - 1) * cw + sq), s * 2 * A * ((A - 1) - s * (A + 1) * cw),
             A * ((A + 1) - s * (A - 1) * cw - sq))
        a = ((A + 1) + s * (A - 1) * cw + sq, -s * 2 * ((A - 1) + s * (A + 1) * cw),
             (A + 1) + s * (A - 1) * cw - sq)
    else:
        raise ValueError(kind)
    return b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]


def biquad(ctx, x, kind, f, q=0.7071, gain_db=0.0):
    b0, b1, b2, a1, a2 = biquad_coefs(ctx.sr, kind, f, q, gain_db)
    out = array('f', bytes(4 * len(x)))
    x1 = x2 = y1 = y2 = 0.0
    i = 0
    for v in x:
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2 = x1
        x1 = v
        y2 = y1
        y1 = y
        out[i] = y
        i += 1
    return out


def lp(ctx, x, f, q=0.7071):
    return biquad(ctx, x, 'lp', f, q)


def hp(ctx, x, f, q=0.7071):
    return biquad(ctx, x, 'hp', f, q)


def bp(ctx, x, f, q=1.0):
    return biquad(ctx, x, 'bp', f, q)


def svf(ctx, x, f, q=0.7, mode='lp'):
    """State-variable filter with a cutoff that may change every sample (f: number or array).
    The band-pass output is scaled to unity gain at its centre."""
    out = array('f', bytes(4 * len(x)))
    damp = 1.0 / q
    lo = band = 0.0
    k = math.pi / ctx.sr
    i = 0
    for v, fr in zip(x, _freqs(f, len(x))):
        g = 2.0 * math.sin(k * min(fr, ctx.sr * 0.16))
        # two passes per sample keep it stable up to higher cutoffs
        for _ in (0, 1):
            hi = v - lo - damp * band
            band += g * hi
            lo += g * band
        out[i] = lo if mode == 'lp' else band * damp if mode == 'bp' else hi
        i += 1
    return out


def onepole(ctx, x, f):
    a = math.exp(-TAU * f / ctx.sr)
    out = array('f', bytes(4 * len(x)))
    y = 0.0
    i = 0
    for v in x:
        y = v + a * (y - v)
        out[i] = y
        i += 1
    return out


def resonator(ctx, x, f, bw, g=1.0):
    """Two-pole resonator with unity gain at 0 Hz (one formant of a cascade)."""
    T = 1.0 / ctx.sr
    C = -math.exp(-TAU * bw * T)
    B = 2 * math.exp(-math.pi * bw * T) * math.cos(TAU * f * T)
    A = (1 - B - C) * g
    out = array('f', bytes(4 * len(x)))
    y1 = y2 = 0.0
    i = 0
    for v in x:
        y = A * v + B * y1 + C * y2
        y2 = y1
        y1 = y
        out[i] = y
        i += 1
    return out


def comb(ctx, x, delay_s, fb, n=None):
    """Feedback comb (a resonant tube or a flutter echo)."""
    d = max(1, int(delay_s * ctx.sr))
    n = n or len(x)
    out = fit(x, n)
    for i in range(d, n):
        out[i] += fb * out[i - d]
    return out


# --- stereo --------------------------------------------------------------------------------

def pan(a, p):
    """Constant-power pan, p in [-1, 1] (number or array)."""
    if isinstance(p, (int, float)):
        ang = (p + 1) * math.pi / 4
        return gain(a, math.cos(ang)), gain(a, math.sin(ang))
    l = array('f', (v * math.cos((q + 1) * math.pi / 4) for v, q in zip(a, p)))
    r = array('f', (v * math.sin((q + 1) * math.pi / 4) for v, q in zip(a, p)))
    return l, r


def stereo(n):
    return zeros(n), zeros(n)


def smix(dst, src, at=0, g=1.0, p=None):
    """Mixes a mono (panned to p) or stereo source into a stereo pair."""
    if isinstance(src, tuple):
        l, r = src
    else:
        l, r = pan(src, p or 0.0)
    mix(dst[0], l, at, g)
    mix(dst[1], r, at, g)
    return dst


def to_mono(x):
    if isinstance(x, tuple):
        return array('f', ((a + b) * 0.5 for a, b in zip(*x)))
    return x


def channels(x):
    return list(x) if isinstance(x, tuple) else [x]


# --- sox bridge ----------------------------------------------------------------------------

def sox(ctx, x, effects, out_channels=None, out_sr=None, in_sr=None):
    """Runs x (mono or stereo) through a sox effects chain; returns the same shape, or
    out_channels channels."""
    chans = channels(x)
    nch = len(chans)
    n = len(chans[0])
    inter = array('f', bytes(4 * n * nch))
    for c, a in enumerate(chans):
        inter[c::nch] = a
    fd, src = tempfile.mkstemp(suffix='.f32', dir=ctx.tmpdir)
    os.close(fd)
    dst = src + '.out.f32'
    inter.tofile(open(src, 'wb'))
    rate = in_sr or ctx.sr
    cmd = ['sox', '-R', '-D', '-V1', '-t', 'f32', '-r', str(rate), '-c', str(nch), src,
           '-t', 'f32']
    if out_channels:
        cmd += ['-c', str(out_channels)]
    if out_sr:
        cmd += ['-r', str(out_sr)]
    cmd += [dst] + [str(e) for e in effects]
    subprocess.run(cmd, check=True)
    out = array('f')
    with open(dst, 'rb') as f:
        out.frombytes(f.read())
    os.remove(src)
    os.remove(dst)
    oc = out_channels or nch
    res = [out[c::oc] for c in range(oc)]
    return tuple(res) if oc == 2 else res[0]


def reverb(ctx, x, reverberance=50, damping=50, room=70, predelay=10, wet_db=-6, dry=True):
    """sox reverb on a mono or stereo signal, returned as stereo with a tail added so nothing
    is cut off. The wet signal is mixed in at wet_db."""
    if not isinstance(x, tuple):
        x = (x, array('f', x))
    tail = ctx.n(0.2 + reverberance / 100 * 1.5 * room / 100)
    x = (fit(x[0], len(x[0]) + tail), fit(x[1], len(x[1]) + tail))
    wet = sox(ctx, x, ['reverb', '-w', reverberance, damping, room, 100, predelay, 0])
    g = db(wet_db)
    if not dry:
        return gain(wet[0], g), gain(wet[1], g)
    return tuple(array('f', map(operator.add, d, map(g.__mul__, w))) for d, w in zip(x, wet))


def resample(ctx, x, from_sr):
    if from_sr == ctx.sr:
        return x
    return sox(ctx, x, ['rate', '-v', ctx.sr], in_sr=from_sr, out_sr=ctx.sr)


def read_wav(ctx, path):
    """A sound file as mono at the clip rate."""
    fd, dst = tempfile.mkstemp(suffix='.f32', dir=ctx.tmpdir)
    os.close(fd)
    subprocess.run(['sox', '-R', '-D', '-V1', path, '-t', 'f32', '-c', '1', '-r', str(ctx.sr),
                    dst], check=True)
    out = array('f')
    with open(dst, 'rb') as f:
        out.frombytes(f.read())
    os.remove(dst)
    return out


# --- loudness ------------------------------------------------------------------------------

def _k_weighting(sr):
    # Pre-filter (high shelf) and RLB high-pass of the loudness measure, designed for sr.
    f0, g, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / sr)
    vh = 10 ** (g / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
             (vh - vb * k / q + k * k) / a0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / sr)
    a0 = 1 + k / q + k * k
    highpass = (1.0, -2.0, 1.0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return shelf, highpass


def loudness(ctx, chans):
    """Integrated loudness (LUFS, gated) of a list of channels. A mono clip is counted as if
    played on both speakers, the way the program plays it."""
    shelf, hpf = _k_weighting(ctx.sr)
    x = tuple(chans) if len(chans) == 2 else chans[0]
    weighted = sox(ctx, x, ['biquad'] + ['%.17g' % c for c in shelf]
                   + ['biquad'] + ['%.17g' % c for c in hpf])
    wch = channels(weighted)
    weight = 2.0 if len(wch) == 1 else 1.0
    step = int(0.1 * ctx.sr)
    sub = []
    n = len(wch[0])
    for i in range(0, n - step + 1, step):
        e = 0.0
        for c in wch:
            s = c[i:i + step]
            e += sum(map(operator.mul, s, s))
        sub.append(e * weight)
    blocks = [sum(sub[i:i + 4]) / (4 * step) for i in range(0, len(sub) - 3)]
    if not blocks:
        blocks = [sum(sub) / max(1, len(sub) * step)] if sub else [1e-12]

    def lufs(z):
        return -0.691 + 10 * math.log10(max(z, 1e-12))

    gated = [z for z in blocks if lufs(z) > -70]
    if not gated:
        return -70.0
    rel = lufs(sum(gated) / len(gated)) - 10
    gated = [z for z in gated if lufs(z) > rel]
    return lufs(sum(gated) / len(gated))


def limit(ctx, chans, ceiling, release=0.08, lookahead=0.003):
    """Peak limiter: a gain curve that never lets |x| pass the ceiling, with look-ahead attack
    and an exponential release."""
    n = len(chans[0])
    need = array('f', repeat(1.0, n))
    for c in chans:
        for i, v in enumerate(c):
            a = v if v >= 0 else -v
            if a > ceiling:
                g = ceiling / a
                if g < need[i]:
                    need[i] = g
    la = max(1, int(lookahead * ctx.sr))
    # gain must already be down `la` samples before a peak: backward ramp
    g = array('f', need)
    cur = 1.0
    for i in range(n - 1, -1, -1):
        v = g[i]
        cur = min(v, cur + 1.0 / la)
        g[i] = cur
    rel = math.exp(-1.0 / (release * ctx.sr))
    cur = 1.0
    for i in range(n):
        v = g[i]
        cur = v if v < cur else v + (cur - v) * rel
        g[i] = cur
    return [mul(c, g) for c in chans]
