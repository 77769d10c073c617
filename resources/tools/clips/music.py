"""Instruments and a small sequencer for the jingles, intros and song backings.

Every instrument is a function (ctx, hz, seconds, velocity) -> mono array, whose sound may
ring on past `seconds` (the release). Song places notes on a beat grid and mixes them into a
stereo bus.
"""

import math
from array import array

import dsp

TAU = 2 * math.pi


def hz(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


# Note names to MIDI numbers, octave 4 holds middle C (60).
_NAMES = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def m(name):
    """'C4' -> 60, 'F#3' -> 54, 'Bb2' -> 46."""
    base = _NAMES[name[0]]
    rest = name[1:]
    while rest and rest[0] in '#b':
        base += 1 if rest[0] == '#' else -1
        rest = rest[1:]
    return base + 12 * (int(rest) + 1)


def adsr(ctx, dur, a, d, s, r, n=None):
    n = n or ctx.n(dur + r)
    hold = max(a + d, dur)
    return dsp.env(ctx, [(0, 0), (a, 1), (a + d, s), (hold, s), (hold + r, 0)], n)


def detuned_saws(ctx, f, n, cents, count, vib=None):
    out = dsp.zeros(n)
    for k in range(count):
        c = cents * (2 * k / max(1, count - 1) - 1) if count > 1 else 0
        fk = f * 2 ** (c / 1200)
        freq = fk if vib is None else array('f', (fk * v for v in vib))
        dsp.mix(out, dsp.saw(ctx, freq, n, start=ctx.rng.random()), 0, 1.0 / count)
    return out


def vib_curve(ctx, n, rate, cents, delay):
    """Multiplier curve: vibrato that fades in after `delay` seconds."""
    lfo = dsp.sine(ctx, rate, n)
    depth = dsp.env(ctx, [(0, 0), (delay, 0), (delay + 0.3, cents / 1200)], n)
    return array('f', (2 ** (d * l) for d, l in zip(depth, lfo)))


def brass(ctx, f, dur, vel=1.0):
    r = 0.12
    n = ctx.n(dur + r)
    vib = vib_curve(ctx, n, 5.2, 9, 0.25)
    x = detuned_saws(ctx, f, n, 8, 3, vib)
    cut = dsp.env(ctx, [(0, f * 1.2), (0.06, f * (3 + 5 * vel)), (0.25, f * (2.5 + 3 * vel)),
                        (dur, f * (2.5 + 2 * vel)), (dur + r, f)], n)
    x = dsp.svf(ctx, x, cut, 0.9)
    return dsp.mul(x, adsr(ctx, dur, 0.05, 0.15, 0.8, r, n))


def strings(ctx, f, dur, vel=1.0, attack=0.18):
    r = 0.35
    n = ctx.n(dur + r)
    vib = vib_curve(ctx, n, 5.6, 11, 0.15)
    x = detuned_saws(ctx, f, n, 14, 4, vib)
    x = dsp.lp(ctx, x, min(9000, 2200 + f * 3), 0.6)
    return dsp.mul(x, adsr(ctx, dur, attack, 0.2, 0.9, r, n))


def pad(ctx, f, dur, vel=1.0):
    r = 0.9
    n = ctx.n(dur + r)
    x = detuned_saws(ctx, f, n, 12, 3)
    t = dsp.tri(ctx, f * 2 ** (5 / 1200), n)
    x = dsp.add(dsp.gain(x, 0.6), dsp.gain(t, 0.5))
    cut = dsp.env(ctx, [(0, 500), (dur * 0.6, 1800), (dur + r, 900)], n)
    x = dsp.svf(ctx, x, cut, 0.7)
    return dsp.mul(x, adsr(ctx, dur, 0.45, 0.3, 0.85, r, n))


def bass(ctx, f, dur, vel=1.0):
    r = 0.06
    n = ctx.n(dur + r)
    x = dsp.add(dsp.gain(dsp.saw(ctx, f, n), 0.6), dsp.gain(dsp.sine(ctx, f, n), 0.7))
    cut = dsp.env(ctx, [(0, 300 + 1400 * vel), (0.15, 350 + 300 * vel), (dur + r, 250)], n)
    x = dsp.svf(ctx, x, cut, 0.9)
    return dsp.mul(x, adsr(ctx, dur, 0.005, 0.2, 0.7, r, n))


def pluck(ctx, f, dur, vel=1.0, bright=0.6, decay=1.0):
    """Piano/harp-like: a few partials with faster decays higher up."""
    ring = min(3.0, 0.4 + 1.2 * decay * (440 / f) ** 0.3)
    n = ctx.n(max(dur, 0.05) + ring * 0.6)
    out = dsp.zeros(n)
    for k in range(1, 9):
        fk = f * k * (1 + 0.0004 * k * k)
        if fk > ctx.sr * 0.45:
            break
        amp = (bright ** (k - 1)) / k ** 0.6
        tau = ring / (1 + 0.7 * (k - 1))
        dsp.mix(out, dsp.mul(dsp.sine(ctx, fk, n), dsp.decay(ctx, n, tau, 0.002)), 0, amp)
    rel = dsp.env(ctx, [(0, 1), (max(dur, 0.05), 1), (max(dur, 0.05) + 0.25, 0)], n)
    return dsp.gain(dsp.mul(out, rel), 0.5 * vel)


def epiano(ctx, f, dur, vel=1.0):
    n = ctx.n(dur + 0.6)
    ph = dsp.phase(ctx, f, n)
    idx = dsp.decay(ctx, n, 0.25)
    a = dsp.decay(ctx, n, 1.2, 0.003)
    x = array('f', (math.sin(TAU * p + 1.6 * vel * i * math.sin(TAU * p)) * e
                    for p, i, e in zip(ph, idx, a)))
    rel = dsp.env(ctx, [(0, 1), (dur, 1), (dur + 0.4, 0)], n)
    return dsp.gain(dsp.mul(x, rel), 0.5 * vel)


def bell(ctx, f, dur, vel=1.0, ratio=3.5, index=2.5, tau=1.5):
    """FM bell / chime."""
    n = ctx.n(max(dur, tau * 2.5))
    pc = dsp.phase(ctx, f, n)
    pm = dsp.phase(ctx, f * ratio, n)
    idx = dsp.decay(ctx, n, tau * 0.5)
    a = dsp.decay(ctx, n, tau, 0.001)
    x = array('f', (math.sin(TAU * c + index * i * math.sin(TAU * q)) * e
                    for c, q, i, e in zip(pc, pm, idx, a)))
    return dsp.gain(x, 0.45 * vel)


def lead(ctx, f, dur, vel=1.0):
    r = 0.08
    n = ctx.n(dur + r)
    vib = vib_curve(ctx, n, 5.8, 18, 0.18)
    freq = array('f', (f * v for v in vib))
    x = dsp.square(ctx, freq, n, 0.3)
    x = dsp.lp(ctx, x, min(8000, f * 6), 0.8)
    return dsp.gain(dsp.mul(x, adsr(ctx, dur, 0.01, 0.1, 0.75, r, n)), 0.5 * vel)


def erhu(ctx, f, dur, vel=1.0, slide=0.0):
    """Bowed two-string fiddle: sawtooth with a slide into the note, wide vibrato and a nasal
    body resonance."""
    r = 0.1
    n = ctx.n(dur + r)
    vib = vib_curve(ctx, n, 6.0, 28, 0.12)
    start = f * 2 ** (slide / 12)
    g = dsp.glide(ctx, [(0, start), (0.07, f), (dur + r, f)], n)
    freq = array('f', (a * b for a, b in zip(g, vib)))
    x = dsp.saw(ctx, freq, n)
    x = dsp.add(dsp.biquad(ctx, x, 'peak', 900, 2.0, 9), dsp.zeros(n))
    x = dsp.biquad(ctx, x, 'peak', 2600, 3.0, 5)
    x = dsp.lp(ctx, x, 5000)
    return dsp.gain(dsp.mul(x, adsr(ctx, dur, 0.04, 0.1, 0.85, r, n)), 0.35 * vel)


def suona(ctx, f, dur, vel=1.0):
    """Loud double-reed horn: bright pulse with strong upper formants."""
    r = 0.06
    n = ctx.n(dur + r)
    vib = vib_curve(ctx, n, 6.5, 22, 0.1)
    g = dsp.glide(ctx, [(0, f * 0.97), (0.04, f), (dur + r, f)], n)
    freq = array('f', (a * b for a, b in zip(g, vib)))
    x = dsp.square(ctx, freq, n, 0.22)
    x = dsp.biquad(ctx, x, 'peak', 1400, 1.5, 8)
    x = dsp.biquad(ctx, x, 'peak', 3200, 2.0, 6)
    x = dsp.softclip(dsp.lp(ctx, x, 7000), 1.5)
    return dsp.gain(dsp.mul(x, adsr(ctx, dur, 0.02, 0.08, 0.85, r, n)), 0.3 * vel)


def choir(ctx, f, dur, vel=1.0, vowel='a'):
    import voice
    r = 0.4
    n = ctx.n(dur + r)
    out = dsp.zeros(n)
    scale = 1.0 if f < 260 else 1.15
    for k in range(3):
        det = 2 ** ((k - 1) * 9 / 1200)
        f0 = dsp.vibrato(ctx, f * det, n, 5.0 + k * 0.4, 14, jitter=8)
        amp = adsr(ctx, dur, 0.25, 0.2, 0.9, r, n)
        dsp.mix(out, voice.vocal(ctx, n, f0, [(0, vowel)], amp, 0.12, scale, jitter=0.005,
                                 bright=0.4), 0, 0.5)
    return dsp.gain(out, vel)


# --- drums ---------------------------------------------------------------------------------

def kick(ctx, vel=1.0, tone=50):
    n = ctx.n(0.45)
    f = dsp.glide(ctx, [(0, tone * 3.2), (0.04, tone * 1.2), (0.45, tone)], n)
    x = dsp.mul(dsp.sine(ctx, f, n), dsp.decay(ctx, n, 0.16, 0.001))
    click = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, n), 2000), dsp.decay(ctx, n, 0.004))
    return dsp.gain(dsp.add(x, dsp.gain(click, 0.3)), vel)


def snare(ctx, vel=1.0):
    n = ctx.n(0.35)
    nz = dsp.bp(ctx, dsp.noise(ctx, n), 3000, 0.7)
    nz = dsp.mul(nz, dsp.decay(ctx, n, 0.07, 0.001))
    body = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, 260), (0.05, 185)], n), n),
                   dsp.decay(ctx, n, 0.05, 0.001))
    return dsp.gain(dsp.add(dsp.gain(nz, 1.3), dsp.gain(body, 0.8)), vel)


def hat(ctx, vel=1.0, open_=False):
    n = ctx.n(0.5 if open_ else 0.12)
    x = dsp.hp(ctx, dsp.noise(ctx, n), 7000)
    x = dsp.mul(x, dsp.decay(ctx, n, 0.18 if open_ else 0.025, 0.0005))
    return dsp.gain(x, 0.5 * vel)


def clap(ctx, vel=1.0):
    n = ctx.n(0.3)
    x = dsp.bp(ctx, dsp.noise(ctx, n), 1500, 1.0)
    e = dsp.zeros(n)
    for k, t in enumerate((0.0, 0.011, 0.022)):
        dsp.mix(e, dsp.decay(ctx, ctx.n(0.02), 0.006), ctx.n(t))
    dsp.mix(e, dsp.decay(ctx, n - ctx.n(0.03), 0.08), ctx.n(0.03), 0.7)
    return dsp.gain(dsp.mul(x, e), 1.2 * vel)


def crash(ctx, vel=1.0, length=2.5):
    n = ctx.n(length)
    x = dsp.hp(ctx, dsp.noise(ctx, n), 3500)
    ring = dsp.zeros(n)
    for f in (3150, 4230, 5580, 6720, 8010):
        dsp.mix(ring, dsp.sine(ctx, f * ctx.rng.uniform(0.98, 1.02), n), 0, 0.05)
    x = dsp.add(x, ring)
    x = dsp.mul(x, dsp.decay(ctx, n, length * 0.3, 0.002))
    return dsp.gain(x, 0.5 * vel)


def timpani(ctx, f, vel=1.0, length=1.8):
    n = ctx.n(length)
    out = dsp.zeros(n)
    for ratio, amp, tau in ((1.0, 1.0, 0.7), (1.5, 0.5, 0.45), (1.98, 0.3, 0.35),
                            (2.44, 0.15, 0.25)):
        fr = dsp.glide(ctx, [(0, f * ratio * 1.04), (0.08, f * ratio), (length, f * ratio)], n)
        dsp.mix(out, dsp.mul(dsp.sine(ctx, fr, n), dsp.decay(ctx, n, tau, 0.002)), 0, amp)
    thump = dsp.mul(dsp.lp(ctx, dsp.noise(ctx, n), 400), dsp.decay(ctx, n, 0.03, 0.001))
    return dsp.gain(dsp.add(out, dsp.gain(thump, 1.5)), 0.6 * vel)


def tom(ctx, f=110, vel=1.0):
    n = ctx.n(0.6)
    fr = dsp.glide(ctx, [(0, f * 1.6), (0.05, f), (0.6, f * 0.9)], n)
    x = dsp.mul(dsp.sine(ctx, fr, n), dsp.decay(ctx, n, 0.18, 0.001))
    sk = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, n), f * 4, 1.0), dsp.decay(ctx, n, 0.03))
    return dsp.gain(dsp.add(x, dsp.gain(sk, 0.5)), vel)


def woodblock(ctx, f=900, vel=1.0):
    n = ctx.n(0.15)
    x = dsp.add(dsp.sine(ctx, f, n), dsp.gain(dsp.sine(ctx, f * 2.76, n), 0.3))
    return dsp.gain(dsp.mul(x, dsp.decay(ctx, n, 0.03, 0.0005)), 0.7 * vel)


def cymbal_chinese(ctx, vel=1.0, length=1.2):
    """Bright, trashy hand cymbals (bo) of a folk band."""
    n = ctx.n(length)
    x = dsp.bp(ctx, dsp.noise(ctx, n), 5000, 0.6)
    ring = dsp.zeros(n)
    for f in (1870, 2630, 3410, 4720):
        dsp.mix(ring, dsp.sine(ctx, f, n), 0, 0.12)
    x = dsp.mul(dsp.add(x, ring), dsp.decay(ctx, n, length * 0.25, 0.001))
    return dsp.gain(x, 0.6 * vel)


def riser(ctx, dur, f0=200, f1=4000):
    """Noise sweep rising into a hit."""
    n = ctx.n(dur)
    x = dsp.noise(ctx, n)
    cut = dsp.glide(ctx, [(0, f0), (dur, f1)], n)
    x = dsp.svf(ctx, x, cut, 2.0, 'bp')
    return dsp.mul(x, dsp.env(ctx, [(0, 0), (dur * 0.9, 1), (dur, 0.6)], n, 1.0))


def whoosh(ctx, dur, f0=300, f1=3000, q=1.5):
    n = ctx.n(dur)
    x = dsp.noise(ctx, n)
    mid = dur * 0.6
    cut = dsp.glide(ctx, [(0, f0), (mid, f1), (dur, f0 * 1.5)], n)
    x = dsp.svf(ctx, x, cut, q, 'bp')
    return dsp.mul(x, dsp.env(ctx, [(0, 0), (mid, 1), (dur, 0)], n))


# --- sequencing ----------------------------------------------------------------------------

class Song:
    """A stereo bus on a beat grid."""

    def __init__(self, ctx, bpm, seconds):
        self.ctx = ctx
        self.beat = 60.0 / bpm
        self.n = ctx.n(seconds)
        self.bus = dsp.stereo(self.n)
        self.cache = {}

    def at(self, beat):
        return self.ctx.n(beat * self.beat)

    def note(self, inst, beat, beats, midi, vel=1.0, pan=0.0, g=1.0, **kw):
        key = (inst, midi, round(beats, 4), round(vel, 2), tuple(sorted(kw.items())))
        x = self.cache.get(key)
        if x is None:
            x = inst(self.ctx, hz(midi), beats * self.beat, vel, **kw)
            self.cache[key] = x
        dsp.smix(self.bus, x, self.at(beat), g, pan)

    def notes(self, inst, seq, pan=0.0, g=1.0, transpose=0, **kw):
        """seq: (beat, beats, midi or list of midi, velocity) tuples."""
        for item in seq:
            beat, beats, mids = item[0], item[1], item[2]
            vel = item[3] if len(item) > 3 else 1.0
            for mm in (mids if isinstance(mids, (list, tuple)) else [mids]):
                if mm is None:
                    continue
                self.note(inst, beat, beats, mm + transpose, vel, pan, g, **kw)

    def hit(self, sound, beat, g=1.0, pan=0.0):
        """A ready-made sound (mono or stereo) at a beat."""
        dsp.smix(self.bus, sound, self.at(beat), g, pan)

    def add_bus(self, other, g=1.0):
        dsp.smix(self.bus, other, 0, g)


def chord_tones(root, kind='maj'):
    iv = {'maj': (0, 4, 7), 'min': (0, 3, 7), 'sus': (0, 5, 7), 'maj7': (0, 4, 7, 11),
          'min7': (0, 3, 7, 10), 'dom7': (0, 4, 7, 10), 'add9': (0, 4, 7, 14)}[kind]
    return [root + i for i in iv]
