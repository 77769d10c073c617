"""Voices without words: laughter of every kind, crowds, cries, screams and body sounds.
All made with the formant synthesiser of voice.py (glottal pulses and breath noise through
moving vowel formants)."""

import math

import dsp
import music
import voice as V
from sounds import clip

MALE, FEMALE, CHILD, BABY = 1.0, 1.17, 1.3, 1.45


def _person(rng, kind=None):
    """Random laugher: (formant scale, starting pitch, pitch at the end)."""
    kind = kind or rng.choice(['m', 'm', 'f', 'f', 'm'])
    if kind == 'm':
        f = rng.uniform(120, 190)
        return MALE * rng.uniform(0.95, 1.05), f, f * rng.uniform(0.62, 0.8)
    f = rng.uniform(220, 330)
    return FEMALE * rng.uniform(0.96, 1.06), f, f * rng.uniform(0.62, 0.8)


def crowd_laughter(ctx, secs, people, swell, density=1.0, vowels=('a', 'a', 'e', 'o'),
                   room=60):
    """`people` laughers, each laughing in bursts whose odds follow the swell curve
    ((seconds, 0..1) points)."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    level = dsp.env(ctx, swell, n)
    for p in range(people):
        scale, fa, fb = _person(rng)
        pan = rng.uniform(-0.9, 0.9)
        dist = rng.uniform(0.35, 1.0)
        t = rng.uniform(0, 0.35)
        while t < secs - 0.3:
            lv = level[min(n - 1, ctx.n(t))]
            if rng.random() < lv * density:
                count = rng.randint(3, 9)
                x = V.laugh(ctx, count, rng.uniform(4.0, 6.5), fa * rng.uniform(0.9, 1.15),
                            fb, rng.choice(vowels), scale, amp=dist * (0.5 + 0.5 * lv),
                            rough=rng.uniform(0, 0.4), bright=rng.uniform(0.35, 0.65),
                            inhale=rng.random() < 0.6)
                x = dsp.lp(ctx, x, 2500 + 5000 * dist)
                dsp.smix(bus, x, ctx.n(t), 1.0, pan)
                t += len(x) / ctx.sr + rng.uniform(0.05, 0.5)
            else:
                t += rng.uniform(0.2, 0.6)
    wet = dsp.reverb(ctx, bus, 45, 50, room, 15, -8)
    return (wet[0][:n], wet[1][:n])


def applause(ctx, secs, people, rate, swell, bright=1.0, room=60, wet=-10):
    """Many hands clapping: each person claps at their own pace with per-clap variation."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    level = dsp.env(ctx, swell, n)
    claps = []
    for k in range(24):
        m = ctx.n(0.04)
        c = dsp.noise(ctx, m)
        c = dsp.biquad(ctx, c, 'bp', rng.uniform(900, 2600) * bright, rng.uniform(1.2, 3.0))
        c = dsp.mul(c, dsp.decay(ctx, m, rng.uniform(0.008, 0.016), 0.0008))
        claps.append(c)
    for p in range(people):
        pan = rng.uniform(-1, 1)
        dist = rng.uniform(0.3, 1.0)
        per = 1.0 / (rate * rng.uniform(0.8, 1.25))
        t = rng.uniform(0, per)
        while t < secs:
            lv = level[min(n - 1, ctx.n(t))]
            if lv > 0.02 and rng.random() < 0.3 + 0.7 * lv:
                c = rng.choice(claps)
                dsp.smix(bus, c, ctx.n(t), dist * lv * rng.uniform(0.6, 1.0), pan)
            t += per * rng.uniform(0.85, 1.15)
    out = dsp.reverb(ctx, bus, 40, 40, room, 8, wet)
    return (out[0][:n], out[1][:n])


def cheer(ctx, secs, people, swell):
    """Voices of a cheering crowd: long "wooo"s and "yeah"s gliding up and down."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    for p in range(people):
        scale, fa, _ = _person(rng)
        t = rng.uniform(0, max(0.1, secs * 0.4))
        while t < secs - 0.5:
            d = rng.uniform(0.6, 1.6)
            m = ctx.n(d)
            f0 = dsp.glide(ctx, [(0, fa * 1.2), (d * 0.3, fa * 1.9), (d, fa * 1.4)], m)
            f0 = dsp.vibrato(ctx, f0, m, 5.5, 25)
            vow = rng.choice([[(0, 'u'), (d, 'o')], [(0, 'ei'), (d * 0.4, 'ae'), (d, 'a')],
                              [(0, 'o'), (d, 'u')]])
            amp = dsp.env(ctx, [(0, 0), (0.08, 1), (d * 0.7, 0.8), (d, 0)], m)
            x = V.vocal(ctx, m, f0, vow, amp, 0.15, scale, rough=0.3, bright=0.6)
            dsp.smix(bus, x, ctx.n(t), rng.uniform(0.3, 0.8), rng.uniform(-0.9, 0.9))
            t += d + rng.uniform(0.2, 1.5)
    lv = dsp.env(ctx, swell, n)
    bus = (dsp.mul(bus[0], lv), dsp.mul(bus[1], lv))
    wet = dsp.reverb(ctx, bus, 50, 50, 70, 10, -8)
    return (wet[0][:n], wet[1][:n])


# --- laughter ------------------------------------------------------------------------------

@clip(1)
def audience_laughter(ctx, secs):
    """段子笑声: an audience laughing at a punchline, a second bigger wave with applause."""
    swell = [(0, 0.9), (1.5, 1.0), (4.5, 0.45), (6.5, 0.2), (7.5, 0.95), (10.5, 1.0),
             (13.0, 0.5), (15.0, 0.15), (secs, 0.0)]
    lau = crowd_laughter(ctx, secs, 26, swell, room=75)
    clap = applause(ctx, secs, 30, 4.5, [(0, 0), (7.8, 0), (8.6, 0.8), (11.5, 0.9),
                                          (14.5, 0.2), (secs, 0)])
    return dsp.add(lau[0], dsp.gain(clap[0], 0.45)), dsp.add(lau[1], dsp.gain(clap[1], 0.45))


@clip(3)
def few_people_laughing(ctx, secs):
    """多人笑声: five people laughing together."""
    swell = [(0, 1.0), (secs * 0.6, 0.8), (secs, 0.3)]
    return crowd_laughter(ctx, secs, 5, swell, density=1.5, room=40)


@clip(4)
def crowd_laughing(ctx, secs):
    """群众笑声: a big crowd breaking into laughter."""
    swell = [(0, 0.6), (0.5, 1.0), (secs * 0.6, 0.9), (secs, 0.35)]
    return crowd_laughter(ctx, secs, 22, swell, density=1.3, room=70)


@clip(5)
def burst_of_laughter(ctx, secs):
    """暴笑声: one explosive, hearty laugh."""
    x = V.laugh(ctx, 8, 6.2, 260, 170, 'a', MALE * 1.05, rough=0.35, bright=0.7, h=0.02)
    return dsp.fit(x, ctx.n(secs))


@clip(36)
def man_laughing(ctx, secs):
    """男人笑声: a man's warm belly laugh."""
    a = V.laugh(ctx, 6, 4.6, 165, 110, 'a', MALE * 0.97, rough=0.25, bright=0.5)
    b = V.laugh(ctx, 4, 4.2, 140, 105, 'o', MALE * 0.97, rough=0.3, bright=0.45, inhale=False)
    return dsp.fit(dsp.concat(a, b), ctx.n(secs))


@clip(48)
def child_laughing(ctx, secs):
    """小孩笑声: a child's giggle."""
    a = V.laugh(ctx, 7, 6.8, 420, 330, 'i', CHILD, bright=0.6, h=0.02, breath_amt=0.1,
                end_vowel='e')
    b = V.laugh(ctx, 5, 6.0, 390, 300, 'e', CHILD, bright=0.6, h=0.02, inhale=False)
    return dsp.fit(dsp.concat(a, b), ctx.n(secs))


def _baby_giggles(ctx, secs, squeals):
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    t = 0.05
    while t < secs - 0.6:
        r = rng.random()
        if r < squeals:
            d = rng.uniform(0.35, 0.7)
            f0 = rng.uniform(480, 620)
            x = V.syllable(ctx, d, f0, f0 * rng.uniform(1.2, 1.5), 'i', h=0.0, amp=0.8,
                           scale=BABY, breath=0.15, vib=(9, 30), vowel_end='ae',
                           bright=0.55)
        elif r < squeals + 0.2:
            x = V.breath(ctx, rng.uniform(0.2, 0.35), True, 0.25, 2500, 1.5)
        else:
            x = V.laugh(ctx, rng.randint(3, 6), rng.uniform(6.5, 8.0), rng.uniform(430, 520),
                        rng.uniform(330, 400), rng.choice(['a', 'ae', 'e']), BABY,
                        h=0.018, bright=0.55, breath_amt=0.12, inhale=rng.random() < 0.5)
        dsp.mix(out, x, ctx.n(t))
        t += len(x) / ctx.sr + rng.uniform(0.08, 0.45)
    wet = dsp.reverb(ctx, out, 25, 60, 30, 5, -14)
    return (wet[0][:n], wet[1][:n])


@clip(2)
def baby_giggles(ctx, secs):
    """宝宝笑声: a toddler giggling on and off."""
    return _baby_giggles(ctx, secs, 0.15)


@clip(44)
def infant_laughter(ctx, secs):
    """婴儿笑声: an infant squealing with delight between giggles."""
    return _baby_giggles(ctx, secs, 0.4)


@clip(20)
def cheeky_snicker(ctx, secs):
    """贱笑: a cheeky "嘿嘿嘿" snicker through the nose, twice."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    t = 0.0
    for rep in range(3):
        k = rng.randint(5, 7)
        x = V.laugh(ctx, k, 5.2, 200 - 15 * rep, 150 - 10 * rep, 'ei', MALE, h=0.025,
                    rough=0.15, bright=0.4, breath_amt=0.15, end_vowel='n', inhale=False)
        dsp.mix(out, x, ctx.n(t))
        t += len(x) / ctx.sr
        snort = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, ctx.n(0.15)), 700, 2.0),
                        dsp.decay(ctx, ctx.n(0.15), 0.05))
        dsp.mix(out, snort, ctx.n(t), 0.6)
        t += rng.uniform(0.25, 0.45)
    return dsp.reverb(ctx, out, 20, 50, 30, 5, -16)


@clip(30)
def evil_laugh(ctx, secs):
    """邪恶笑声: a deep, slow villain's laugh echoing in a hall."""
    n = ctx.n(secs)
    lead = V.syllable(ctx, 0.3, 85, 105, 'u', h=0.0, scale=0.9, rough=0.5, bright=0.35,
                      vowel_end='a')
    x = V.laugh(ctx, 5, 5.0, 120, 78, 'a', 0.9, rough=0.6, bright=0.4, h=0.03, inhale=False)
    dry = dsp.concat(lead, x)
    low = dsp.sox(ctx, dry, ['pitch', '-250'])
    dry = dsp.add(dsp.fit(dry, len(low)), dsp.gain(low, 0.6))
    wet = dsp.reverb(ctx, dry, 85, 30, 100, 30, -3)
    return (wet[0][:n], wet[1][:n])


@clip(52)
def goofy_laugh(ctx, secs):
    """Marvek笑声: a goofy character laugh: squeaky giggles tumbling down, snorts, a wheeze."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    t = 0.0
    for rep in range(3):
        x = V.laugh(ctx, 6, 7.5, 380 - 40 * rep, 220, 'i' if rep % 2 == 0 else 'ae', 1.1,
                    h=0.015, rough=0.2, bright=0.7, inhale=False)
        dsp.mix(out, x, ctx.n(t))
        t += len(x) / ctx.sr
        for k in range(2):
            m = ctx.n(0.12)
            sn = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), 500, 3.0), dsp.decay(ctx, m, 0.04))
            sn = dsp.add(sn, dsp.mul(dsp.saw(ctx, 70.0, m), dsp.decay(ctx, m, 0.03)))
            dsp.mix(out, sn, ctx.n(t), 0.7)
            t += 0.16
        t += rng.uniform(0.05, 0.2)
    wz = V.syllable(ctx, 0.7, 900, 700, 'i', h=0.0, breath=0.85, scale=1.1, amp=0.5)
    dsp.mix(out, wz, ctx.n(min(t, secs - 0.8)))
    return dsp.reverb(ctx, out, 20, 50, 30, 5, -16)


# --- reactions -----------------------------------------------------------------------------

@clip(9)
def envy_wow(ctx, secs):
    """羡慕声: an envious crowd going "哇~" together."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    for p in range(9):
        scale, fa, _ = _person(rng)
        d = secs - rng.uniform(0.1, 0.4)
        m = ctx.n(d)
        f0 = dsp.glide(ctx, [(0, fa * 0.9), (d * 0.35, fa * 1.35), (d, fa * 0.85)], m)
        f0 = dsp.vibrato(ctx, f0, m, 5, 15, jitter=10)
        amp = dsp.env(ctx, [(0, 0), (0.1, 0.8), (d * 0.4, 1), (d, 0)], m)
        x = V.vocal(ctx, m, f0, [(0, 'u'), (0.18, 'a'), (d, 'a')], amp, 0.12, scale,
                    rough=0.15)
        dsp.mix(out, x, ctx.n(rng.uniform(0, 0.12)), rng.uniform(0.4, 1.0))
    return out


@clip(10)
def contempt(ctx, secs):
    """鄙视声: a crowd's drawn-out, disdainful "咦~~" with a few "切"s."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    for p in range(10):
        scale, fa, _ = _person(rng)
        d = secs * rng.uniform(0.7, 0.95)
        m = ctx.n(d)
        f0 = dsp.glide(ctx, [(0, fa * 0.9), (d * 0.45, fa * 1.5), (d, fa * 0.75)], m)
        f0 = dsp.vibrato(ctx, f0, m, 4.5, 20)
        amp = dsp.env(ctx, [(0, 0), (0.15, 0.8), (d * 0.5, 1), (d, 0)], m)
        x = V.vocal(ctx, m, f0, [(0, 'i'), (d, 'ei')], amp, 0.2, scale, rough=0.2)
        dsp.smix(bus, x, ctx.n(rng.uniform(0, 0.25)), rng.uniform(0.35, 0.8),
                 rng.uniform(-0.8, 0.8))
    for k in range(3):
        q = V.speak(ctx, 'qie4', 'f2' if k % 2 else '', 50 + 10 * k, 190)
        dsp.smix(bus, q, ctx.n(secs * 0.55 + 0.3 * k), 0.6, (-0.5, 0.5, 0.0)[k])
    wet = dsp.reverb(ctx, bus, 40, 50, 60, 10, -10)
    return (wet[0][:n], wet[1][:n])


@clip(11)
def annoyed(ctx, secs):
    """不爽声: an annoyed "啧" click, then a sulky "哼!"."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    m = ctx.n(0.03)
    tsk = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), 3000, 2.0), dsp.decay(ctx, m, 0.006))
    dsp.mix(out, tsk, ctx.n(0.05), 1.5)
    dsp.mix(out, tsk, ctx.n(0.2), 1.2)
    hm = V.syllable(ctx, 0.45, 190, 120, 'm', h=0.08, amp=1.0, scale=MALE, breath=0.25,
                    rough=0.3, bright=0.3)
    dsp.mix(out, dsp.lp(ctx, hm, 2500), ctx.n(0.45))
    bye = V.speak(ctx, 'qie4', '', 40, 170)
    dsp.mix(out, bye, ctx.n(1.25), 0.8)
    return out


@clip(12)
def screaming_fans(ctx, secs):
    """尖叫声: a hall of fans screaming in delight."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    for p in range(18):
        scale = FEMALE * rng.uniform(0.95, 1.15)
        t = rng.uniform(0, 0.6)
        while t < secs - 0.4:
            d = rng.uniform(0.8, 2.2)
            m = ctx.n(d)
            f = rng.uniform(650, 1050)
            f0 = dsp.glide(ctx, [(0, f * 0.8), (0.15, f), (d * 0.8, f * 1.05), (d, f * 0.85)], m)
            f0 = dsp.vibrato(ctx, f0, m, rng.uniform(5, 7), 40)
            amp = dsp.env(ctx, [(0, 0), (0.08, 1), (d * 0.75, 0.85), (d, 0)], m)
            x = V.vocal(ctx, m, f0, [(0, rng.choice(['a', 'i', 'ae']))], amp, 0.3, scale,
                        rough=0.4, bright=0.8)
            dsp.smix(bus, x, ctx.n(t), rng.uniform(0.3, 0.9), rng.uniform(-1, 1))
            t += d + rng.uniform(0.05, 0.7)
    clap = applause(ctx, secs, 20, 5.0, [(0, 0.3), (secs, 0.4)])
    bus = (dsp.add(bus[0], dsp.gain(clap[0], 0.3)), dsp.add(bus[1], dsp.gain(clap[1], 0.3)))
    wet = dsp.reverb(ctx, bus, 50, 40, 85, 12, -7)
    return (wet[0][:n], wet[1][:n])


@clip(40)
def man_yelling(ctx, secs):
    """男人叫声: a man's startled, strained yell "啊——!"."""
    x = V.syllable(ctx, secs * 0.75, 310, 210, 'a', h=0.05, amp=1.0, scale=MALE, breath=0.15,
                   rough=0.7, bright=0.8, attack=0.03, release=0.35, vib=(6, 20))
    wet = dsp.reverb(ctx, x, 30, 50, 40, 5, -14)
    return dsp.fit(dsp.to_mono(wet), ctx.n(secs))


@clip(29)
def ghost_wail(ctx, secs):
    """女鬼叫声: a female ghost's breathy wail wavering in a cold, echoing space."""
    n = ctx.n(secs)
    d = secs * 0.8
    m = ctx.n(d)
    f0 = dsp.glide(ctx, [(0, 500), (0.3, 820), (d * 0.7, 760), (d, 420)], m)
    f0 = dsp.vibrato(ctx, f0, m, 4.0, 70)
    amp = dsp.env(ctx, [(0, 0), (0.25, 1), (d * 0.7, 0.8), (d, 0)], m)
    x = V.vocal(ctx, m, f0, [(0, 'u'), (0.35, 'o'), (d, 'u')], amp, 0.5, FEMALE, bright=0.5)
    wind = dsp.mul(dsp.svf(ctx, dsp.noise(ctx, m), dsp.glide(ctx, [(0, 600), (d, 1400)], m), 4.0,
                           'bp'), dsp.env(ctx, [(0, 0), (0.4, 0.2), (d, 0)], m))
    x = dsp.add(x, wind)
    x = dsp.sox(ctx, x, ['echo', '0.8', '0.7', '180', '0.35', '330', '0.2'])
    wet = dsp.reverb(ctx, x, 90, 20, 100, 40, -2)
    return (wet[0][:n], wet[1][:n])


# --- crying --------------------------------------------------------------------------------

def _sobs(ctx, secs, f_lo, f_hi, scale, wail_share, vowel='u'):
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    t = 0.0
    while t < secs - 0.3:
        if rng.random() < wail_share:
            d = rng.uniform(0.7, 1.3)
            f = rng.uniform(f_lo, f_hi)
            x = V.syllable(ctx, d, f * 1.15, f * 0.8, vowel, h=0.02, amp=1.0, scale=scale,
                           breath=0.25, rough=0.4, vib=(6.5, 45), vowel_end='a',
                           attack=0.05, release=0.3)
        else:
            k = rng.randint(2, 4)
            x = dsp.zeros(0)
            for j in range(k):
                f = rng.uniform(f_lo, f_hi) * 0.9
                s = V.syllable(ctx, rng.uniform(0.12, 0.2), f, f * 0.85, 'u', h=0.04,
                               amp=0.7, scale=scale, breath=0.35, rough=0.5)
                x = dsp.concat(x, s, dsp.zeros(ctx.n(0.04)))
        dsp.mix(out, x, ctx.n(t))
        t += len(x) / ctx.sr
        gasp = V.breath(ctx, rng.uniform(0.18, 0.3), True, 0.45, 2200 * scale, 2.0)
        dsp.mix(out, gasp, ctx.n(t + 0.02))
        t += len(gasp) / ctx.sr + rng.uniform(0.05, 0.2)
    return out


@clip(28)
def girl_crying(ctx, secs):
    """女孩哭声 (按钮28 and 按钮41): a girl sobbing "呜呜" with gasps between."""
    x = _sobs(ctx, secs, 330, 420, FEMALE * 1.05, 0.45)
    return dsp.to_mono(dsp.reverb(ctx, x, 25, 50, 30, 5, -14))[:ctx.n(secs)]


@clip(42)
def boy_crying(ctx, secs):
    """男孩哭声: a little boy bawling "哇——" between sobs."""
    x = _sobs(ctx, secs, 300, 400, CHILD, 0.6, 'a')
    return dsp.to_mono(dsp.reverb(ctx, x, 25, 50, 30, 5, -14))[:ctx.n(secs)]


@clip(45)
def baby_crying(ctx, secs):
    """婴儿哭声: a newborn's rhythmic "wah... wah..." cry."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    t = 0.0
    while t < secs - 0.4:
        d = rng.uniform(0.55, 0.95)
        f = rng.uniform(430, 560)
        x = V.syllable(ctx, d, f * 0.9, f * 1.05, 'ae', h=0.0, amp=1.0, scale=BABY, breath=0.2,
                       rough=0.55, bright=0.7, vib=(7, 35), vowel_end='a', attack=0.06,
                       release=0.15)
        dsp.mix(out, x, ctx.n(t))
        t += d + 0.05
        if rng.random() < 0.5:
            g = V.breath(ctx, 0.18, True, 0.4, 2800, 2.5)
            dsp.mix(out, g, ctx.n(t))
            t += 0.2
        t += rng.uniform(0.02, 0.12)
    return out


# --- body sounds ---------------------------------------------------------------------------

@clip(23)
def heartbeat(ctx, secs):
    """心跳声: a steady "lub-dub" heartbeat at 72 beats a minute."""
    n = ctx.n(secs)
    out = dsp.zeros(n)

    def thump(f, d, a):
        m = ctx.n(d)
        fr = dsp.glide(ctx, [(0, f * 1.5), (0.03, f), (d, f * 0.8)], m)
        x = dsp.mul(dsp.sine(ctx, fr, m), dsp.env(ctx, [(0, 0), (0.012, 1), (d, 0)], m, 2.0))
        body = dsp.mul(dsp.lp(ctx, dsp.noise(ctx, m), 180), dsp.decay(ctx, m, 0.03))
        return dsp.gain(dsp.add(x, dsp.gain(body, 0.6)), a)

    lub, dub = thump(55, 0.13, 1.0), thump(44, 0.11, 0.75)
    t = 0.05
    while t < secs - 0.3:
        dsp.mix(out, lub, ctx.n(t))
        dsp.mix(out, dub, ctx.n(t + 0.26))
        t += 60 / 72
    return dsp.lp(ctx, out, 300)


@clip(24)
def sneeze(ctx, secs):
    """打喷嚏: "啊...啊...啊——嚏!" with a sniff after."""
    out = dsp.zeros(ctx.n(secs))
    t = 0.05
    for k, (d, f) in enumerate(((0.22, 260), (0.28, 300), (0.42, 340))):
        a = V.syllable(ctx, d, f, f * 1.2, 'a', h=0.06, amp=0.45 + 0.15 * k, scale=MALE,
                       breath=0.35, bright=0.45)
        dsp.mix(out, a, ctx.n(t))
        t += d + 0.06 + (0.12 if k < 2 else 0.0)
    m = ctx.n(0.35)
    burst = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, m), 2200), dsp.env(ctx, [(0, 0), (0.006, 1), (0.35, 0)],
                                                                m, 2.5))
    choo = V.syllable(ctx, 0.2, 300, 220, 'u', h=0.0, amp=0.5, scale=MALE, breath=0.5)
    dsp.mix(out, burst, ctx.n(t), 1.6)
    dsp.mix(out, choo, ctx.n(t + 0.03))
    sniff = V.breath(ctx, 0.2, True, 0.3, 3500, 3.0)
    dsp.mix(out, sniff, ctx.n(t + 0.6))
    return out


@clip(38)
def cough(ctx, secs):
    """男人咳嗽: three rough coughs and a throat clearing."""
    rng = ctx.rng
    out = dsp.zeros(ctx.n(secs))
    t = 0.05
    for k in range(3):
        d = 0.16 + 0.04 * k
        m = ctx.n(d)
        nz = dsp.mul(dsp.noise(ctx, m), dsp.env(ctx, [(0, 0), (0.005, 1), (d, 0)], m, 1.8))
        nz = V._cascade(ctx, nz, V._formant_track(ctx, [(0, 'a')], m, MALE),
                        V.BANDWIDTHS)
        v = V.syllable(ctx, d, 160, 120, 'e', h=0.0, amp=0.5, scale=MALE, breath=0.6,
                       rough=0.9, attack=0.003, release=0.08)
        dsp.mix(out, nz, ctx.n(t), 2.0)
        dsp.mix(out, v, ctx.n(t))
        t += d + rng.uniform(0.12, 0.2)
    g = V.syllable(ctx, 0.35, 130, 110, 'er', h=0.05, amp=0.5, scale=MALE, breath=0.3,
                   rough=1.0)
    dsp.mix(out, g, ctx.n(t + 0.25))
    return out


@clip(47)
def yawn(ctx, secs):
    """哈欠声: a long, lazy yawn with a contented sigh at the end."""
    out = dsp.zeros(ctx.n(secs))
    inh = V.breath(ctx, 0.6, True, 0.5, 1000, 1.0)
    dsp.mix(out, inh, 0)
    d = secs * 0.55
    m = ctx.n(d)
    f0 = dsp.glide(ctx, [(0, 170), (d * 0.25, 260), (d, 120)], m)
    amp = dsp.env(ctx, [(0, 0), (0.2, 1), (d * 0.7, 0.7), (d, 0)], m)
    br = dsp.env(ctx, [(0, 0.7), (0.3, 0.3), (d, 0.6)], m)
    y = V.vocal(ctx, m, f0, [(0, 'a'), (d * 0.4, 'a'), (d, 'o')], amp, br, MALE, rough=0.3,
                bright=0.35)
    dsp.mix(out, y, ctx.n(0.45))
    s = V.syllable(ctx, 0.4, 140, 100, 'm', h=0.1, amp=0.35, breath=0.5, bright=0.3)
    dsp.mix(out, s, ctx.n(0.5 + d))
    return out


@clip(46)
def burp(ctx, secs):
    """打饱嗝: one short, satisfied burp."""
    d = secs * 0.7
    m = ctx.n(d)
    f0 = dsp.glide(ctx, [(0, 95), (d * 0.3, 85), (d, 62)], m)
    amp = dsp.env(ctx, [(0, 0), (0.02, 1), (d * 0.6, 0.8), (d, 0)], m)
    x = V.vocal(ctx, m, f0, [(0, 'o'), (d, 'er')], amp, 0.1, 0.9, rough=1.0, bright=0.6,
                jitter=0.05)
    return dsp.fit(x, ctx.n(secs))


@clip(55)
def fart(ctx, secs):
    """放屁声: a long, wobbling cartoon fart ending in a squeak."""
    n = ctx.n(secs)
    d = secs * 0.85
    m = ctx.n(d)
    f = dsp.glide(ctx, [(0, 75), (d * 0.3, 95), (d * 0.8, 70), (d, 130)], m)
    wob = dsp.smooth_noise(ctx, m, 25)
    f = dsp.array('f', (a * (1 + 0.25 * w) for a, w in zip(f, wob)))
    x = dsp.square(ctx, f, m, 0.15)
    x = dsp.add(x, dsp.gain(dsp.noise(ctx, m), 0.35))
    x = dsp.biquad(ctx, x, 'bp', 300, 1.2)
    x = dsp.add(x, dsp.biquad(ctx, x, 'peak', 900, 3, 6))
    x = dsp.mul(x, dsp.env(ctx, [(0, 0), (0.03, 1), (d * 0.7, 0.8), (d * 0.9, 0.5), (d, 0)], m))
    return dsp.fit(dsp.softclip(x, 2.0), n)


@clip(25)
def snoring(ctx, secs):
    """打呼噜: one rattling snore on the breath in, a whistling breath out."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    d_in = secs * 0.5
    m = ctx.n(d_in)
    flutter = dsp.sine(ctx, 32.0, m)
    pulses = dsp.array('f', (max(0.0, v) ** 2 for v in flutter))
    nz = dsp.add(dsp.gain(dsp.brown(ctx, m), 4), dsp.gain(dsp.noise(ctx, m), 0.3))
    nz = dsp.mul(nz, pulses)
    nz = dsp.biquad(ctx, nz, 'bp', 420, 1.5)
    nz = dsp.add(nz, dsp.gain(dsp.mul(dsp.saw(ctx, 32.0, m), pulses), 0.4))
    nz = dsp.lp(ctx, nz, 1200)
    nz = dsp.mul(nz, dsp.env(ctx, [(0, 0), (d_in * 0.5, 1), (d_in * 0.85, 0.9), (d_in, 0)], m))
    dsp.mix(out, nz, ctx.n(0.05))
    ex = V.breath(ctx, secs * 0.38, False, 0.5, 900, 1.5)
    whistle = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, 900), (secs * 0.38, 760)], len(ex)),
                                len(ex)), dsp.env(ctx, [(0, 0), (0.1, 0.05), (secs * 0.38, 0)],
                                                  len(ex)))
    dsp.mix(out, dsp.add(ex, whistle), ctx.n(d_in + 0.1))
    return out


@clip(26)
def playful_hum(ctx, secs):
    """女麦骚: a playful, teasing female "嗯~哼~" hum and a little giggle."""
    out = dsp.zeros(ctx.n(secs))
    d = 0.9
    m = ctx.n(d)
    f0 = dsp.glide(ctx, [(0, 240), (0.35, 380), (0.55, 330), (d, 290)], m)
    f0 = dsp.vibrato(ctx, f0, m, 5.5, 20)
    amp = dsp.env(ctx, [(0, 0), (0.08, 1), (0.7, 0.8), (d, 0)], m)
    x = V.vocal(ctx, m, f0, [(0, 'm'), (d, 'n')], amp, 0.2, FEMALE, bright=0.35)
    dsp.mix(out, x, ctx.n(0.05))
    d2 = 0.75
    m2 = ctx.n(d2)
    f1 = dsp.glide(ctx, [(0, 390), (0.2, 300), (d2, 230)], m2)
    y = V.vocal(ctx, m2, f1, [(0, 'e'), (0.15, 'n')], dsp.env(ctx, [(0, 0), (0.05, 1), (d2, 0)],
                                                          m2), 0.45, FEMALE, bright=0.4)
    dsp.mix(out, y, ctx.n(1.05))
    g = V.laugh(ctx, 4, 7, 380, 320, 'i', FEMALE, h=0.02, inhale=False, amp=0.6)
    dsp.mix(out, g, ctx.n(1.95))
    return out


@clip(27)
def sleepy_humming(ctx, secs):
    """女呻吟: a woman humming a slow, soothing tune to herself, with sleepy sighs, over a
    soft pad (kept innocent: a lullaby hum)."""
    song = music.Song(ctx, 66, secs + 1)
    b = song.beat
    # original lullaby in F major: hummed notes (beat, beats, midi)
    tune = [(0, 1, 65), (1, 1, 69), (2, 2, 72), (4, 1, 70), (5, 1, 69), (6, 2, 67),
            (8, 1, 65), (9, 1, 67), (10, 1.5, 69), (11.5, 0.5, 67), (12, 3, 65),
            (16, 1, 72), (17, 1, 74), (18, 2, 72), (20, 1, 70), (21, 1, 69), (22, 2, 67)]
    hum = dsp.zeros(song.n)
    for beat, beats, mid in tune:
        d = beats * b * 0.95
        m = ctx.n(d)
        f = music.hz(mid)
        f0 = dsp.glide(ctx, [(0, f * 0.985), (0.06, f), (d, f)], m)
        f0 = dsp.vibrato(ctx, f0, m, 5.2, 18)
        amp = dsp.env(ctx, [(0, 0), (0.07, 0.9), (d * 0.8, 0.8), (d, 0)], m)
        x = V.vocal(ctx, m, f0, [(0, 'm')], amp, 0.12, FEMALE, bright=0.3)
        dsp.mix(hum, x, song.at(beat))
    # sighs in the rests
    for at in (14.6, 24.2):
        sd = 1.4
        m = ctx.n(sd)
        f0 = dsp.glide(ctx, [(0, 330), (sd, 200)], m)
        s = V.vocal(ctx, m, f0, [(0, 'a'), (sd, 'o')], dsp.env(ctx, [(0, 0), (0.2, 0.6), (sd, 0)], m),
                    0.65, FEMALE, bright=0.3)
        dsp.mix(hum, s, song.at(at))
    dsp.smix(song.bus, hum, 0, 1.0, 0.0)
    for beat, chord in ((0, [53, 57, 60]), (8, [50, 53, 57]), (12, [48, 52, 55]),
                        (16, [53, 57, 60]), (20, [46, 50, 53]), (24, [48, 53, 57])):
        song.notes(music.pad, [(beat, 4 if beat != 24 else 6, chord, 0.5)], g=0.12)
    wet = dsp.reverb(ctx, song.bus, 60, 50, 70, 20, -8)
    return (wet[0][:ctx.n(secs)], wet[1][:ctx.n(secs)])


@clip(21)
def big_kiss(ctx, secs):
    """男吻: a big, loud "mwah!" kiss."""
    out = dsp.zeros(ctx.n(secs))
    m = ctx.n(0.25)
    press = V.syllable(ctx, 0.2, 140, 150, 'm', h=0.0, amp=0.4, scale=MALE, breath=0.3)
    dsp.mix(out, press, ctx.n(0.05))
    smack = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), 1800, 1.2), dsp.decay(ctx, m, 0.012, 0.0005))
    pop = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, 500), (0.03, 1400)], m), m),
                  dsp.decay(ctx, m, 0.015))
    dsp.mix(out, smack, ctx.n(0.27), 2.2)
    dsp.mix(out, pop, ctx.n(0.27), 0.7)
    ah = V.syllable(ctx, 0.35, 170, 120, 'a', h=0.01, amp=0.8, scale=MALE, breath=0.3)
    dsp.mix(out, ah, ctx.n(0.3))
    return out


@clip(22)
def light_kisses(ctx, secs):
    """女吻: two light kisses and a soft "mwah"."""
    out = dsp.zeros(ctx.n(secs))
    m = ctx.n(0.12)
    for k, t in enumerate((0.1, 0.42, 1.0)):
        smack = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), 2400, 1.5), dsp.decay(ctx, m, 0.008))
        squeak = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, 1800), (0.02, 3200)], m), m),
                         dsp.decay(ctx, m, 0.01))
        dsp.mix(out, smack, ctx.n(t), 1.8)
        dsp.mix(out, squeak, ctx.n(t), 0.4)
    ah = V.syllable(ctx, 0.3, 330, 260, 'a', h=0.0, amp=0.6, scale=FEMALE, breath=0.4)
    dsp.mix(out, ah, ctx.n(1.03))
    return out
