"""Voices: a formant synthesiser for the non-verbal sounds (laughs, cries, screams, yawns,
coughs, hums, howls) and espeak-ng's Mandarin voice for words and singing.

espeak-ng 1.51 reads Chinese characters through the "cmn" voice's pinyin with English letter
rules, so we hand it pinyin with tone numbers through the same Mandarin voice's pinyin reader
("cmn-latn-pinyin"); that also lets the lyrics choose their tones.
"""

import math
import os
import subprocess
import tempfile
from array import array

import dsp

# Formants (Hz) of an adult male; other speakers scale them.
VOWELS = {
    'a': (750, 1250, 2550, 3500),
    'o': (550, 900, 2500, 3400),
    'e': (500, 1300, 2500, 3400),
    'ei': (480, 1900, 2550, 3500),
    'i': (290, 2250, 3000, 3700),
    'u': (320, 750, 2450, 3400),
    'v': (290, 1850, 2300, 3400),
    'er': (500, 1500, 2500, 3500),
    'ae': (650, 1700, 2500, 3500),
    'm': (260, 1250, 2300, 3300),
    'n': (260, 1600, 2500, 3400),
}
BANDWIDTHS = (80, 100, 150, 220)


def _formant_track(ctx, points, n, scale):
    """Per-block formant tuples from (seconds, vowel) points, linearly interpolated."""
    pts = [(t, VOWELS[v] if isinstance(v, str) else v) for t, v in points]
    tracks = []
    for k in range(4):
        tracks.append(dsp.env(ctx, [(t, f[k] * scale) for t, f in pts], n))
    return tracks


def vocal(ctx, n, f0, vowels, amp=1.0, breath=0.08, scale=1.0, jitter=0.01, rough=0.0,
          bright=0.5):
    """A voiced sound: band-limited glottal pulses at f0 (Hz or array) plus breath noise
    through a cascade of four formant resonators that follow `vowels` ((seconds, vowel)
    points). amp and breath may be arrays. rough adds period-to-period pitch and level
    jitter (a creaky or strained voice); bright (0..1) sets the source's spectral tilt."""
    rng = ctx.rng
    sr = ctx.sr
    if isinstance(f0, (int, float)):
        f0 = dsp.const(n, f0)
    if jitter or rough:
        drift = dsp.smooth_noise(ctx, n, 12.0)
        j = jitter * 0.5
        f0 = array('f', (f * (1 + j * d) for f, d in zip(f0, drift)))
    # Source: sawtooth (glottal flow derivative + radiation), rough voices get per-period
    # jitter in pitch and level.
    src = array('f', bytes(4 * n))
    p = 0.0
    per_f = 1.0
    per_a = 1.0
    inv = 1.0 / sr
    for i in range(n):
        dt = f0[i] * per_f * inv
        v = 1.0 - 2.0 * p
        if p < dt:
            t = p / dt
            v += t + t - t * t - 1.0
        elif p > 1.0 - dt:
            t = (p - 1.0) / dt
            v += t * t + t + t + 1.0
        src[i] = v * per_a
        p += dt
        if p >= 1.0:
            p -= 1.0
            if rough:
                per_f = 1.0 + rough * 0.08 * (rng.random() * 2 - 1)
                per_a = 1.0 - rough * 0.5 * rng.random()
    # spectral tilt: one-pole low-pass, brighter voices cut higher
    src = dsp.onepole(ctx, src, 800 + 5000 * bright)
    src = dsp.gain(src, 1.5 + 3 * (1 - bright))
    br = dsp.hp(ctx, dsp.noise(ctx, n), 400)
    if isinstance(breath, (int, float)):
        breath = dsp.const(n, breath)
    voiced_amt = array('f', (1.0 - min(1.0, b) for b in breath))
    x = array('f', (s * va + w * b for s, va, w, b in zip(src, voiced_amt, br, breath)))
    tracks = _formant_track(ctx, vowels, n, scale)
    out = _cascade(ctx, x, tracks, [b * scale ** 0.5 for b in BANDWIDTHS])
    # presence: the cascade alone leaves the upper formants a little dull
    out = dsp.biquad(ctx, out, 'highshelf', 2200, 0.7, 6.0)
    if isinstance(amp, (int, float)):
        return dsp.gain(out, amp * 0.25)
    return array('f', (o * a * 0.25 for o, a in zip(out, amp)))


def _cascade(ctx, x, tracks, bws, block=32):
    T = 1.0 / ctx.sr
    n = len(x)
    out = array('f', bytes(4 * n))
    st = [[0.0, 0.0] for _ in tracks]
    cs = [(math.exp(-2 * math.pi * bw * T), math.exp(-math.pi * bw * T)) for bw in bws]
    for b0 in range(0, n, block):
        coefs = []
        for k, tr in enumerate(tracks):
            f = min(tr[b0], ctx.sr * 0.45)
            C = -cs[k][0]
            B = 2 * cs[k][1] * math.cos(2 * math.pi * f * T)
            coefs.append((1 - B - C, B, C))
        (A0, B0, C0), (A1, B1, C1), (A2, B2, C2), (A3, B3, C3) = coefs
        s0, s1, s2, s3 = st
        y01, y02 = s0
        y11, y12 = s1
        y21, y22 = s2
        y31, y32 = s3
        for i in range(b0, min(n, b0 + block)):
            v = x[i]
            y0 = A0 * v + B0 * y01 + C0 * y02
            y02 = y01
            y01 = y0
            y1 = A1 * y0 + B1 * y11 + C1 * y12
            y12 = y11
            y11 = y1
            y2 = A2 * y1 + B2 * y21 + C2 * y22
            y22 = y21
            y21 = y2
            y3 = A3 * y2 + B3 * y31 + C3 * y32
            y32 = y31
            y31 = y3
            out[i] = y3
        st = [[y01, y02], [y11, y12], [y21, y22], [y31, y32]]
    return out


def syllable(ctx, dur, f0a, f0b, vowel, h=0.03, amp=1.0, scale=1.0, breath=0.06, rough=0.0,
             bright=0.5, attack=0.012, release=0.05, vowel_end=None, vib=(0, 0), jitter=0.01):
    """One vocal syllable like "ha": an /h/ breath onset of h seconds, then a voiced vowel
    gliding from f0a to f0b, shaped by attack and release."""
    n = ctx.n(h + dur)
    f0 = dsp.glide(ctx, [(0, f0a), (h, f0a), (h + dur, f0b)], n)
    if vib[1]:
        f0 = dsp.vibrato(ctx, f0, n, vib[0], vib[1])
    br = dsp.env(ctx, [(0, 1.0), (h, 1.0), (h + 0.02, breath), (h + dur, breath)], n)
    a = dsp.env(ctx, [(0, 0.0), (min(0.01, h * 0.5) if h else 0, 0.35 if h else 0.0),
                      (h, 0.4 if h else 0.0), (h + attack, 1.0),
                      (max(h + attack, h + dur - release), 0.8), (h + dur, 0.0)], n)
    pts = [(0, vowel), (h + dur, vowel_end or vowel)]
    return vocal(ctx, n, f0, pts, dsp.gain(a, amp), br, scale, jitter=jitter, rough=rough,
                 bright=bright)


def breath(ctx, dur, inhale=True, amp=0.3, color=1500, q=0.8):
    """An audible breath: band-passed noise swelling and fading."""
    n = ctx.n(dur)
    x = dsp.bp(ctx, dsp.noise(ctx, n), color, q)
    shape = [(0, 0), (dur * (0.7 if inhale else 0.2), 1.0), (dur, 0)]
    return dsp.mul(x, dsp.env(ctx, shape, n, 1.0)) if amp == 1 else \
        dsp.gain(dsp.mul(x, dsp.env(ctx, shape, n)), amp)


def laugh(ctx, count, rate, f0_start, f0_end, vowel='a', scale=1.0, amp=1.0, h=0.035,
          rough=0.0, bright=0.5, breath_amt=0.08, swing=0.15, inhale=True, end_vowel=None):
    """A burst of laughter: `count` "ha" syllables at `rate` per second with the pitch falling
    from f0_start to f0_end, slightly uneven, ending with a breath in."""
    rng = ctx.rng
    period = 1.0 / rate
    total = count * period + 0.6
    out = dsp.zeros(ctx.n(total))
    t = 0.0
    for k in range(count):
        frac = k / max(1, count - 1)
        f = f0_start * (f0_end / f0_start) ** frac * (1 + rng.uniform(-0.04, 0.04))
        d = period * rng.uniform(0.45, 0.65)
        a = amp * (1.0 - 0.35 * frac) * rng.uniform(0.8, 1.0)
        s = syllable(ctx, d, f * 1.06, f * 0.9, vowel, h=h * rng.uniform(0.7, 1.3), amp=a,
                     scale=scale, rough=rough, bright=bright, breath=breath_amt,
                     vowel_end=end_vowel)
        dsp.mix(out, s, ctx.n(t))
        t += period * (1 + rng.uniform(-swing, swing))
    if inhale:
        b = breath(ctx, 0.35, True, amp * 0.12, 1800 * scale, 1.2)
        dsp.mix(out, b, ctx.n(t + 0.02))
        t += 0.4
    return out[:ctx.n(t + 0.05)]


# --- espeak-ng ---------------------------------------------------------------------------

def speak(ctx, pinyin, variant='', pitch=50, speed=160, amp=100, gap=0):
    """Mandarin speech from pinyin with tone numbers, resampled to the clip rate."""
    fd, path = tempfile.mkstemp(suffix='.wav', dir=ctx.tmpdir)
    os.close(fd)
    voice = 'cmn-latn-pinyin' + ('+' + variant if variant else '')
    subprocess.run(['espeak-ng', '-v', voice, '-p', str(pitch), '-s', str(speed), '-a', str(amp),
                    '-g', str(gap), '-w', path, pinyin], check=True, stderr=subprocess.DEVNULL)
    x = dsp.read_wav(ctx, path)
    os.remove(path)
    return trim_silence(x)


def trim_silence(x, thresh=0.004):
    i = 0
    while i < len(x) and abs(x[i]) < thresh:
        i += 1
    j = len(x)
    while j > i and abs(x[j - 1]) < thresh:
        j -= 1
    return x[i:j]


def pitch_of(ctx, x):
    """Fundamental (Hz) of the loudest stretch of x, by autocorrelation."""
    n = ctx.n(0.04)
    best, at = -1.0, 0
    for i in range(0, max(1, len(x) - n), n // 2):
        seg = x[i:i + n]
        e = sum(v * v for v in seg)
        if e > best:
            best, at = e, i
    seg = x[at:at + n]
    lo, hi = int(ctx.sr / 700), int(ctx.sr / 60)
    corr = {}
    for L in range(lo, min(hi, len(seg) - 1)):
        corr[L] = sum(a * b for a, b in zip(seg, seg[L:])) / (len(seg) - L)
    best = max(corr.values())
    # The shortest period that correlates nearly as well as the best one: multiples of the
    # period correlate too, and must not win.
    for L in sorted(corr):
        c = corr[L]
        if c >= 0.85 * best and c >= corr.get(L - 1, -1e9) and c >= corr.get(L + 1, -1e9):
            return ctx.sr / L
    return ctx.sr / max(corr, key=corr.get)


def midi_hz(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


def sing(ctx, notes, variant='', speed=150, bpm=None):
    """Sung line: each note is (pinyin syllable, MIDI pitch or None for a rest, seconds).
    Every syllable is spoken on a level tone, shifted to its note and stretched to its
    length."""
    out = array('f')
    for syl, midi, dur in notes:
        n = ctx.n(dur)
        if midi is None or not syl:
            out.extend(dsp.zeros(n))
            continue
        level = ''.join(c for c in syl if not c.isdigit()) + '1'
        x = speak(ctx, level, variant, 50, speed)
        f = pitch_of(ctx, x)
        cents = 1200 * math.log2(midi_hz(midi) / f)
        eff = ['pitch', '%.1f' % cents]
        ratio = len(x) / max(1, n * 0.92)
        if ratio < 0.95:
            eff += ['tempo', '-s', '%.4f' % max(ratio, 0.15)]
        y = dsp.sox(ctx, x, eff)
        y = dsp.fade(dsp.fit(y, n), ctx.sr, 0.004, min(0.06, dur * 0.3))
        out.extend(y)
    return out
