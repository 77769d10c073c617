"""Sound effects: applause, impacts, weapons, metal, weather and water, vehicles, animals,
eerie sounds and cartoon gags. Noise, oscillators and filters, placed by seeded random
sources."""

import math
from array import array

import dsp
import music
import voice as V
from sounds import clip
from sounds_voice import applause, cheer


def _cut(x, n):
    if isinstance(x, tuple):
        return dsp.fit(x[0], n), dsp.fit(x[1], n)
    return dsp.fit(x, n)


def _wet(ctx, x, secs, reverberance=40, room=50, wet=-10, predelay=8, damping=50):
    return _cut(dsp.reverb(ctx, x, reverberance, damping, room, predelay, wet), ctx.n(secs))


# --- applause ------------------------------------------------------------------------------

@clip(6)
def cheering_applause(ctx, secs):
    """欢呼掌声: applause with cheers and whistles."""
    rng = ctx.rng
    sw = [(0, 0.5), (0.4, 1.0), (secs * 0.75, 0.9), (secs, 0.4)]
    a = applause(ctx, secs, 45, 5.5, sw, room=70)
    c = cheer(ctx, secs, 12, sw)
    n = ctx.n(secs)
    wh = dsp.zeros(n)
    for k in range(4):
        d = rng.uniform(0.35, 0.7)
        m = ctx.n(d)
        f0 = rng.uniform(1900, 2600)
        f = dsp.glide(ctx, [(0, f0 * 0.8), (d * 0.3, f0 * 1.15), (d, f0 * 0.9)], m)
        x = dsp.mul(dsp.sine(ctx, f, m), dsp.env(ctx, [(0, 0), (0.03, 1), (d * 0.8, 0.8), (d, 0)], m))
        x = dsp.add(x, dsp.gain(dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), f0, 4.0),
                                        dsp.env(ctx, [(0, 0), (0.03, 1), (d, 0)], m)), 0.3))
        dsp.mix(wh, x, ctx.n(rng.uniform(0.3, secs - 0.8)))
    wh = dsp.reverb(ctx, wh, 50, 50, 70, 10, -6)
    return tuple(dsp.add(dsp.add(a[i], dsp.gain(c[i], 0.7)), dsp.gain(dsp.fit(wh[i], n), 0.18))
                 for i in (0, 1))


@clip(7)
def fierce_applause(ctx, secs):
    """激烈掌声: a packed hall clapping hard and fast."""
    sw = [(0, 0.7), (0.3, 1.0), (secs * 0.8, 1.0), (secs, 0.5)]
    return applause(ctx, secs, 90, 7.0, sw, bright=1.2, room=80)


@clip(8)
def light_applause(ctx, secs):
    """轻微掌声: a few people clapping politely."""
    sw = [(0, 0.6), (0.5, 1.0), (secs * 0.6, 0.8), (secs, 0.0)]
    return applause(ctx, secs, 10, 3.6, sw, room=55, wet=-5)


# --- impacts -------------------------------------------------------------------------------

def punch(ctx, heavy=1.0):
    n = ctx.n(0.35)
    f = dsp.glide(ctx, [(0, 120 * heavy), (0.06, 55)], n)
    thump = dsp.mul(dsp.sine(ctx, f, n), dsp.decay(ctx, n, 0.07, 0.001))
    slap = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, n), 1300, 0.8), dsp.decay(ctx, n, 0.012, 0.0003))
    body = dsp.mul(dsp.lp(ctx, dsp.noise(ctx, n), 500), dsp.decay(ctx, n, 0.04, 0.0005))
    x = dsp.add(dsp.add(dsp.gain(thump, 1.2), dsp.gain(slap, 1.6)), dsp.gain(body, 1.5))
    return dsp.softclip(x, 1.5)


def slap(ctx):
    n = ctx.n(0.2)
    x = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, n), 2600, 0.9), dsp.decay(ctx, n, 0.018, 0.0002))
    skin = dsp.mul(dsp.sine(ctx, 330.0, n), dsp.decay(ctx, n, 0.02))
    return dsp.add(dsp.gain(x, 2.0), dsp.gain(skin, 0.3))


def swoosh(ctx, d=0.18, f0=400, f1=2500):
    return music.whoosh(ctx, d, f0, f1, 2.0)


def whip_crack(ctx):
    m = ctx.n(0.5)
    out = dsp.zeros(m)
    dsp.mix(out, music.whoosh(ctx, 0.22, 300, 3500, 1.2), 0, 0.6)
    k = ctx.n(0.2)
    crack = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, k), 1200), dsp.decay(ctx, k, 0.012, 0.0003))
    click = dsp.lp(ctx, dsp.mul(dsp.noise(ctx, k), dsp.decay(ctx, k, 0.002, 0.0003)), 9000)
    dsp.mix(out, crack, ctx.n(0.2), 2.5)
    dsp.mix(out, click, ctx.n(0.2), 2.0)
    # band-limited well inside the coder's range, or the crack overshoots once decoded
    return dsp.lp(ctx, dsp.lp(ctx, out, 11000), 11000)


def thud(ctx, f=70, d=0.5):
    n = ctx.n(d)
    x = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, f * 1.6), (0.05, f)], n), n), dsp.decay(ctx, n, d * 0.25))
    nz = dsp.mul(dsp.lp(ctx, dsp.noise(ctx, n), 900), dsp.decay(ctx, n, 0.06))
    return dsp.add(x, dsp.gain(nz, 1.3))


def grunt(ctx, f=150, d=0.22, vowel='e', rough=0.6):
    return V.syllable(ctx, d, f * 1.1, f * 0.85, vowel, h=0.03, amp=0.9, breath=0.25,
                      rough=rough, bright=0.6, attack=0.01, release=0.08)


def ouch(ctx, text, pitch=55, speed=210):
    """A comic yelp: espeak, raised and squeezed."""
    x = V.speak(ctx, text, '', pitch, speed)
    return dsp.sox(ctx, x, ['pitch', '300', 'overdrive', '6'])


@clip(64)
def beating(ctx, secs):
    """打人: a few punches with whooshes, grunts and an "哎哟"."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    t = 0.1
    for k in range(5):
        dsp.smix(bus, swoosh(ctx, 0.16), ctx.n(t), 0.5, rng.uniform(-0.5, 0.5))
        dsp.smix(bus, punch(ctx, rng.uniform(0.8, 1.2)), ctx.n(t + 0.15), 1.0, rng.uniform(-0.3, 0.3))
        if k in (1, 3):
            dsp.smix(bus, grunt(ctx, rng.uniform(130, 170)), ctx.n(t + 0.2), 0.6, 0.2)
        t += rng.uniform(0.4, 0.6)
    dsp.smix(bus, ouch(ctx, 'ai1 yo1'), ctx.n(t + 0.1), 0.9, 0.2)
    dsp.smix(bus, thud(ctx, 60, 0.6), ctx.n(t + 0.9), 1.0, 0.0)
    return _wet(ctx, bus, secs, 30, 40, -12)


@clip(39)
def whipping(ctx, secs):
    """鞭打男人: whip cracks, each answered by a man's comic yelp (cartoon slapstick)."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    yelps = ['ai1 yo1', 'ai1 ya1', 'o1', 'teng2 si3 le', 'ai1 yo1 wei1', 'bie2 da3 le',
             'wo3 cuo4 le', 'rao2 le wo3 ba']
    t = 0.2
    k = 0
    while t < secs - 1.6:
        dsp.smix(bus, whip_crack(ctx), ctx.n(t), 1.0, rng.uniform(-0.4, 0.4))
        y = ouch(ctx, yelps[k % len(yelps)], 50 + rng.randint(-8, 12), 200 + rng.randint(-20, 30))
        dsp.smix(bus, y, ctx.n(t + 0.42), 0.8, 0.15)
        t += 0.42 + len(y) / ctx.sr + rng.uniform(0.25, 0.6)
        k += 1
    return _wet(ctx, bus, secs, 35, 45, -12)


@clip(54)
def brawl(ctx, secs):
    """打架现场: a brawl in a crowd: punches, slaps and kicks, grunts and shouts, a chair
    breaking, the crowd gasping."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    # murmuring, gasping crowd underneath
    crowd = dsp.zeros(n)
    for p in range(14):
        scale = rng.choice([1.0, 1.0, 1.17])
        t = rng.uniform(0, 1)
        while t < secs - 0.5:
            d = rng.uniform(0.3, 0.9)
            f = rng.uniform(120, 260) * scale
            x = V.syllable(ctx, d, f, f * rng.uniform(0.8, 1.3), rng.choice(['a', 'o', 'ei', 'u']),
                           h=0.05, amp=rng.uniform(0.2, 0.5), scale=scale, breath=0.3, rough=0.3)
            dsp.mix(crowd, dsp.lp(ctx, x, 2500), ctx.n(t))
            t += d + rng.uniform(0.3, 2.0)
    dsp.smix(bus, crowd, 0, 0.5, 0.0)
    shouts = ['zhan4 zhu4', 'ni3 deng3 zhe', 'bie2 da3 le', 'kuai4 la1 kai1', 'hei1', 'ha1']
    t = 0.3
    k = 0
    while t < secs - 1.0:
        r = rng.random()
        p = rng.uniform(-0.6, 0.6)
        if r < 0.45:
            dsp.smix(bus, swoosh(ctx, 0.15), ctx.n(t), 0.4, p)
            dsp.smix(bus, punch(ctx, rng.uniform(0.8, 1.3)), ctx.n(t + 0.13), 1.0, p)
            if rng.random() < 0.5:
                dsp.smix(bus, grunt(ctx, rng.uniform(110, 180)), ctx.n(t + 0.16), 0.6, p)
            t += rng.uniform(0.3, 0.7)
        elif r < 0.6:
            dsp.smix(bus, slap(ctx), ctx.n(t), 0.9, p)
            t += rng.uniform(0.3, 0.6)
        elif r < 0.75:
            sh = V.speak(ctx, shouts[k % len(shouts)], '', rng.randint(45, 70), 200)
            sh = dsp.sox(ctx, sh, ['overdrive', '8', 'pitch', str(rng.randint(0, 200))])
            dsp.smix(bus, sh, ctx.n(t), 0.7, p)
            k += 1
            t += len(sh) / ctx.sr + 0.2
        elif r < 0.82:
            dsp.smix(bus, thud(ctx, 55, 0.7), ctx.n(t), 1.0, p)
            t += 0.8
        else:
            t += rng.uniform(0.3, 0.8)
    # a chair breaking half way
    at = secs * 0.55
    dsp.smix(bus, wood_crash(ctx), ctx.n(at), 1.0, -0.3)
    return _wet(ctx, bus, secs, 40, 60, -10)


def wood_crash(ctx):
    rng = ctx.rng
    n = ctx.n(1.2)
    out = dsp.zeros(n)
    for k in range(14):
        m = ctx.n(0.12)
        f = rng.uniform(250, 900)
        x = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), f, 3.0), dsp.decay(ctx, m, rng.uniform(0.02, 0.05)))
        dsp.mix(out, x, ctx.n(rng.uniform(0, 0.5) ** 1.5), rng.uniform(0.6, 1.5))
    dsp.mix(out, thud(ctx, 65, 0.6), 0, 1.2)
    return out


@clip(88)
def knocking(ctx, secs):
    """敲门: knocking on a wooden door, then again harder."""
    n = ctx.n(secs)
    out = dsp.zeros(n)

    def knock(a):
        # knuckle tick exciting the door panel's low modes, which ring on briefly
        m = ctx.n(0.3)
        nz = dsp.mul(dsp.noise(ctx, m), dsp.decay(ctx, m, 0.004, 0.0002))
        x = dsp.add(dsp.gain(dsp.biquad(ctx, nz, 'bp', 190, 12.0), 10),
                    dsp.gain(dsp.biquad(ctx, nz, 'bp', 460, 9.0), 5))
        x = dsp.add(x, dsp.gain(dsp.biquad(ctx, nz, 'bp', 1500, 2.0), 0.8))
        panel = dsp.mul(dsp.sine(ctx, 115.0, m), dsp.decay(ctx, m, 0.06, 0.001))
        return dsp.gain(dsp.add(x, dsp.gain(panel, 0.5)), a)

    t = 0.1
    for a in (0.8, 0.75, 0.85):
        dsp.mix(out, knock(a), ctx.n(t))
        t += 0.19
    t += 1.1
    for a in (1.0, 0.95, 1.0, 1.05):
        dsp.mix(out, knock(a * 1.3), ctx.n(t))
        t += 0.16
    return dsp.to_mono(_wet(ctx, out, secs, 30, 35, -14))


# --- weapons -------------------------------------------------------------------------------

def gunshot(ctx, size=1.0, bright=4000, thump=60, tail=0.15):
    n = ctx.n(0.6)
    blast = dsp.mul(dsp.lp(ctx, dsp.noise(ctx, n), bright), dsp.decay(ctx, n, tail * 0.5, 0.0001))
    crack = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, n), 2500), dsp.decay(ctx, n, 0.006, 0.00005))
    boom = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, thump * 2), (0.03, thump)], n), n),
                   dsp.decay(ctx, n, 0.09 * size, 0.0005))
    x = dsp.add(dsp.add(dsp.gain(blast, 1.6), dsp.gain(crack, 1.0)), dsp.gain(boom, 1.5 * size))
    return dsp.softclip(x, 2.0)


def shell(ctx):
    """A spent casing tinkling on the ground."""
    rng = ctx.rng
    n = ctx.n(0.5)
    out = dsp.zeros(n)
    t = 0.0
    gap = 0.12
    for k in range(4):
        m = ctx.n(0.08)
        x = dsp.zeros(m)
        for f in (4200, 6900, 8800):
            f = min(f * rng.uniform(0.95, 1.05), ctx.sr * 0.45)
            dsp.mix(x, dsp.mul(dsp.sine(ctx, f, m), dsp.decay(ctx, m, 0.02)), 0, 0.3)
        dsp.mix(out, x, ctx.n(t), 0.6 - 0.12 * k)
        t += gap
        gap *= 0.6
    return out


def cock(ctx):
    n = ctx.n(0.45)
    out = dsp.zeros(n)
    for t, f in ((0.0, 2200), (0.18, 1700)):
        m = ctx.n(0.06)
        x = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), f, 3.0), dsp.decay(ctx, m, 0.008))
        x = dsp.add(x, dsp.mul(dsp.sine(ctx, f * 1.9, m), dsp.decay(ctx, m, 0.01)))
        dsp.mix(out, x, ctx.n(t), 1.5)
    return out


@clip(84)
def pistol(ctx, secs):
    """手枪声音: three pistol shots echoing off buildings, casings on the ground."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    for k, t in enumerate((0.1, 0.9, 1.5)):
        dsp.mix(out, gunshot(ctx, 0.8, 5000, 70, 0.1), ctx.n(t))
        dsp.mix(out, shell(ctx), ctx.n(t + 0.35), 0.25)
    echo = dsp.sox(ctx, out, ['echo', '0.8', '0.6', '230', '0.3', '410', '0.15'])
    return dsp.to_mono(_wet(ctx, echo, secs, 50, 80, -10))


@clip(76)
def gun_fired(ctx, secs):
    """开枪: a gun is cocked, then fired once; the shot rolls away."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    dsp.mix(out, cock(ctx), ctx.n(0.1))
    dsp.mix(out, gunshot(ctx, 1.2, 4500, 55, 0.2), ctx.n(0.9))
    dsp.mix(out, shell(ctx), ctx.n(1.4), 0.25)
    echo = dsp.sox(ctx, out, ['echo', '0.8', '0.7', '300', '0.35', '620', '0.2'])
    return dsp.to_mono(_wet(ctx, echo, secs, 60, 90, -8))


@clip(85)
def ak47(ctx, secs):
    """AK47开枪: assault rifle bursts at ten rounds a second."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    t = 0.1
    for burst in (6, 9, 4):
        for k in range(burst):
            s = gunshot(ctx, 1.0, rng.uniform(3500, 4500), 65, 0.12)
            dsp.smix(bus, s, ctx.n(t + rng.uniform(-0.004, 0.004)), rng.uniform(0.85, 1.0), 0.0)
            mech = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, ctx.n(0.03)), 2500, 4.0),
                           dsp.decay(ctx, ctx.n(0.03), 0.005))
            dsp.smix(bus, mech, ctx.n(t + 0.05), 0.3, 0.2)
            t += 0.1
        t += rng.uniform(0.35, 0.5)
    return _wet(ctx, bus, secs, 55, 90, -8, 20)


@clip(58)
def gunfight(ctx, secs):
    """枪声枪战: a gunfight: pistols and rifles from both sides at different distances,
    bursts, ricochets."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    shooters = [(-0.8, 0.9, 'pistol'), (-0.3, 0.5, 'rifle'), (0.6, 0.8, 'rifle'),
                (0.9, 0.35, 'pistol'), (0.1, 0.25, 'rifle')]
    for pan, dist, kind in shooters:
        t = rng.uniform(0.0, 1.5)
        while t < secs - 0.8:
            bright = 1500 + 4000 * dist
            if kind == 'pistol':
                for k in range(rng.randint(1, 3)):
                    dsp.smix(bus, gunshot(ctx, 0.7, bright, 75, 0.1), ctx.n(t), dist, pan)
                    t += rng.uniform(0.25, 0.5)
            else:
                for k in range(rng.randint(3, 8)):
                    dsp.smix(bus, gunshot(ctx, 1.0, bright, 60, 0.12), ctx.n(t), dist * 0.9, pan)
                    t += 0.1
            t += rng.uniform(0.8, 2.5)
    for k in range(5):
        d = rng.uniform(0.4, 0.7)
        m = ctx.n(d)
        f = dsp.glide(ctx, [(0, rng.uniform(2500, 3500)), (d, rng.uniform(700, 1100))], m)
        ric = dsp.mul(dsp.add(dsp.sine(ctx, f, m), dsp.gain(dsp.noise(ctx, m), 0.1)),
                      dsp.env(ctx, [(0, 0), (0.01, 1), (d, 0)], m, 1.5))
        dsp.smix(bus, ric, ctx.n(rng.uniform(1, secs - 1)), 0.25, rng.uniform(-1, 1))
    return _wet(ctx, bus, secs, 60, 90, -7, 25)


@clip(57)
def sword_fight(ctx, secs):
    """群斗剑击声: swords clashing in a group fight, with swishes and scrapes."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    nyq = ctx.sr * 0.45

    def clash(base):
        m = ctx.n(0.8)
        x = dsp.zeros(m)
        for ratio, a in ((1.0, 1.0), (1.62, 0.7), (2.33, 0.5), (3.0, 0.35)):
            f = base * ratio * rng.uniform(0.97, 1.03)
            if f < nyq:
                dsp.mix(x, dsp.mul(dsp.sine(ctx, f, m), dsp.decay(ctx, m, rng.uniform(0.15, 0.4))), 0, a)
        hit = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, m), 1500), dsp.decay(ctx, m, 0.01, 0.0001))
        return dsp.add(dsp.gain(x, 0.5), dsp.gain(hit, 1.2))

    t = 0.05
    while t < secs - 0.5:
        dsp.mix(out, swoosh(ctx, 0.12, 500, 3000), ctx.n(t), 0.4)
        dsp.mix(out, clash(rng.uniform(1300, 2100)), ctx.n(t + 0.1), rng.uniform(0.6, 1.0))
        if rng.random() < 0.3:
            m = ctx.n(0.3)
            scr = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), 3500, 4.0),
                          dsp.env(ctx, [(0, 0), (0.05, 1), (0.3, 0)], m))
            dsp.mix(out, scr, ctx.n(t + 0.15), 0.5)
        if rng.random() < 0.3:
            dsp.mix(out, grunt(ctx, rng.uniform(130, 170), 0.18, 'a'), ctx.n(t + 0.12), 0.4)
        t += rng.uniform(0.22, 0.45)
    return dsp.to_mono(_wet(ctx, out, secs, 35, 55, -12))


# --- metal ---------------------------------------------------------------------------------

def partials(ctx, n, f0, partial_table, shimmer=0.0):
    """Sum of decaying sines: partial_table = (ratio, amplitude, decay seconds) triples."""
    out = dsp.zeros(n)
    for ratio, a, tau in partial_table:
        f = f0 * ratio
        if f >= ctx.sr * 0.45:
            continue
        fr = f if not shimmer else dsp.glide(ctx, [(0, f * (1 - shimmer)), (0.6, f), (n / ctx.sr, f * (1 + shimmer * 0.3))], n)
        dsp.mix(out, dsp.mul(dsp.sine(ctx, fr, n, ctx.rng.random()), dsp.decay(ctx, n, tau, 0.002)), 0, a)
    return out


@clip(77)
def gong(ctx, secs):
    """敲锣声: a big gong struck once, swelling and shimmering as it rings out."""
    n = ctx.n(secs)
    f0 = 118
    partial_table = [(1.0, 1.0, 2.5), (1.47, 0.7, 2.0), (2.09, 0.6, 1.6), (2.56, 0.5, 1.3),
            (3.1, 0.4, 1.0), (3.7, 0.3, 0.8), (4.4, 0.25, 0.6), (5.3, 0.2, 0.5)]
    x = partials(ctx, n, f0, partial_table, shimmer=0.03)
    swell = dsp.env(ctx, [(0, 0.6), (0.5, 1.0), (secs, 1.0)], n)
    x = dsp.mul(x, swell)
    # the shimmer that blooms a moment after the strike
    rng = ctx.rng
    bloom = dsp.zeros(n)
    for k in range(24):
        f = rng.uniform(600, 4200)
        a = 0.25 * (600 / f) ** 0.5
        tone = dsp.mul(dsp.sine(ctx, f, n, rng.random()), dsp.decay(ctx, n, rng.uniform(0.8, 2.5)))
        dsp.mix(bloom, tone, 0, a)
    bloom = dsp.mul(bloom, dsp.env(ctx, [(0, 0.2), (rng.uniform(0.3, 0.6), 1.0), (secs, 1.0)], n))
    x = dsp.add(x, bloom)
    mallet = dsp.mul(dsp.lp(ctx, dsp.noise(ctx, n), 300), dsp.decay(ctx, n, 0.03))
    x = dsp.add(x, dsp.gain(mallet, 1.5))
    return _wet(ctx, x, secs, 40, 40, -12)


@clip(86)
def bell(ctx, secs):
    """敲钟声: a bronze bell struck twice."""
    n = ctx.n(secs)
    f0 = 330
    partial_table = [(0.5, 0.8, 2.2), (1.0, 1.0, 1.6), (1.19, 0.6, 1.2), (1.56, 0.5, 1.0),
            (2.0, 0.45, 0.8), (2.51, 0.3, 0.6), (3.0, 0.25, 0.4), (4.23, 0.2, 0.25),
            (5.37, 0.15, 0.18), (6.81, 0.12, 0.12), (8.4, 0.08, 0.08)]
    out = dsp.zeros(n)
    for t, a in ((0.0, 1.0), (1.15, 0.8)):
        m = n - ctx.n(t)
        x = partials(ctx, m, f0, partial_table)
        strike = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), 2500, 1.0), dsp.decay(ctx, m, 0.006))
        dsp.mix(out, dsp.add(x, dsp.gain(strike, 0.6)), ctx.n(t), a)
    return _wet(ctx, out, secs, 50, 30, -10)


@clip(89)
def pouring_coins(ctx, secs):
    """倒硬币: a bag of coins poured onto a table, then the last ones spin and settle."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    pings = []
    for k in range(30):
        m = ctx.n(0.2)
        base = rng.uniform(4000, 7500)
        x = dsp.zeros(m)
        for ratio, a in ((1.0, 1.0), (1.41, 0.6), (2.15, 0.4)):
            f = min(base * ratio, ctx.sr * 0.45)
            dsp.mix(x, dsp.mul(dsp.sine(ctx, f, m, rng.random()), dsp.decay(ctx, m, rng.uniform(0.03, 0.12))), 0, a)
        click = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, m), 3000), dsp.decay(ctx, m, 0.002))
        pings.append(dsp.add(dsp.gain(x, 0.5), click))
    pour_end = secs * 0.55
    dens = dsp.env(ctx, [(0, 0), (0.4, 60), (1.0, 120), (pour_end - 1, 110), (pour_end, 20),
                         (pour_end + 1.5, 4), (secs, 0)], n)
    t = 0.0
    while t < secs - 0.3:
        d = dens[min(n - 1, ctx.n(t))]
        if d < 1:
            t += 0.05
            continue
        dsp.smix(bus, rng.choice(pings), ctx.n(t), rng.uniform(0.2, 0.8) * min(1, d / 40 + 0.3),
                 rng.uniform(-0.7, 0.7))
        t += rng.expovariate(d)
    # spinning coins settling: taps speeding up
    for start, pan in ((pour_end + 0.5, -0.4), (pour_end + 1.3, 0.5)):
        gap = 0.12
        t = start
        p = rng.choice(pings)
        a = 0.8
        while gap > 0.008 and t < secs - 0.2:
            dsp.smix(bus, p, ctx.n(t), a, pan)
            t += gap
            gap *= 0.93
            a *= 0.985
    table = dsp.lp(ctx, dsp.noise(ctx, n), 300)
    table = dsp.mul(table, dsp.env(ctx, [(0, 0), (0.5, 0.15), (pour_end, 0.15), (pour_end + 0.5, 0)], n))
    bus = (dsp.add(bus[0], table), dsp.add(bus[1], table))
    return _wet(ctx, bus, secs, 25, 30, -14)


@clip(73)
def fire_alarm(ctx, secs):
    """火灾报警: an electric fire bell ringing in a corridor, with the building's pulsing
    alarm tone behind it."""
    n = ctx.n(secs)
    rng = ctx.rng
    # bell: a gong struck 18 times a second, ringing in bursts
    strike_n = ctx.n(0.12)
    partial_table = [(1.0, 1.0, 0.25), (2.76, 0.5, 0.12), (5.4, 0.35, 0.08), (8.9, 0.2, 0.05)]
    hit = partials(ctx, strike_n, 1250, partial_table)
    bell = dsp.zeros(n)
    t = 0.0
    while t < secs:
        on = rng.uniform(3.5, 5.0)
        end = min(secs, t + on)
        while t < end:
            dsp.mix(bell, hit, ctx.n(t), rng.uniform(0.85, 1.0))
            t += 1 / 18.0
        t += 0.8
    # pulsing alarm tone: three beeps then a pause
    tone = dsp.zeros(n)
    beep_n = ctx.n(0.5)
    beep = dsp.mul(dsp.square(ctx, 960.0, beep_n, 0.5), dsp.env(ctx, [(0, 0), (0.01, 1), (0.49, 1), (0.5, 0)], beep_n))
    beep = dsp.lp(ctx, beep, 4000)
    t = 0.3
    while t < secs - 0.5:
        for k in range(3):
            dsp.mix(tone, beep, ctx.n(t))
            t += 1.0
        t += 1.0
    bus = dsp.stereo(n)
    dsp.smix(bus, bell, 0, 1.0, -0.25)
    dsp.smix(bus, tone, 0, 0.25, 0.4)
    return _wet(ctx, bus, secs, 55, 30, -8, 15)


@clip(75)
def glass_breaking(ctx, secs):
    """砸玻璃声: a window smashed; shards burst out and tinkle down onto the floor."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    t0 = 0.15
    dsp.smix(bus, thud(ctx, 90, 0.4), ctx.n(t0), 0.9, 0.0)
    m = ctx.n(0.6)
    crash = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, m), 2000), dsp.decay(ctx, m, 0.12, 0.0005))
    dsp.smix(bus, crash, ctx.n(t0), 1.2, 0.0)

    def shard(size):
        k = ctx.n(0.25)
        x = dsp.zeros(k)
        base = rng.uniform(2500, 7000) / size
        for ratio in (1.0, 1.53, 2.31, 2.92):
            f = min(base * ratio * rng.uniform(0.97, 1.03), ctx.sr * 0.45)
            dsp.mix(x, dsp.mul(dsp.sine(ctx, f, k, rng.random()), dsp.decay(ctx, k, rng.uniform(0.02, 0.09))), 0, 0.4)
        tick = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, k), 4000), dsp.decay(ctx, k, 0.0015))
        return dsp.add(x, tick)

    # the burst: many shards in the first half second
    for k in range(90):
        t = t0 + rng.expovariate(8.0)
        if t < secs - 0.3:
            dsp.smix(bus, shard(rng.uniform(0.8, 1.5)), ctx.n(t), rng.uniform(0.2, 0.7),
                     rng.uniform(-0.8, 0.8))
    # pieces landing and bouncing for a few seconds
    t = t0 + 0.5
    rate = 25.0
    while t < secs - 0.3:
        dsp.smix(bus, shard(rng.uniform(0.6, 1.2)), ctx.n(t), rng.uniform(0.1, 0.5),
                 rng.uniform(-0.9, 0.9))
        t += rng.expovariate(rate)
        rate = max(2.0, rate * 0.985)
    return _wet(ctx, bus, secs, 45, 30, -10)


# --- weather and water ---------------------------------------------------------------------

def rumble(ctx, n, cut=500):
    x = dsp.sox(ctx, dsp.brown(ctx, n), ['lowpass', cut, 'lowpass', cut])
    return dsp.normalize(x)


@clip(81)
def thunder(ctx, secs):
    """打雷: a lightning crack overhead and thunder rolling away, light rain falling."""
    rng = ctx.rng
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    m = ctx.n(0.8)
    crack = dsp.mul(dsp.noise(ctx, m), dsp.env(ctx, [(0, 0), (0.003, 1), (0.08, 0.5), (0.8, 0)], m, 2.0))
    crack = dsp.lp(ctx, crack, 6000)
    dsp.smix(bus, crack, ctx.n(0.05), 1.0, -0.2)
    for ch in (0, 1):
        r = rumble(ctx, n, 350)
        pts = [(0, 0), (0.1, 0.9), (0.5, 1.0)]
        t = 0.8
        while t < secs:
            pts.append((t, rng.uniform(0.3, 1.0) * math.exp(-t / (secs * 0.45))))
            t += rng.uniform(0.25, 0.7)
        pts.append((secs, 0))
        r = dsp.mul(r, dsp.env(ctx, pts, n))
        dsp.mix(bus[ch], r, 0, 1.3)
    rain = _rain_bed(ctx, n, 0.03, 1500)
    bus = (dsp.add(bus[0], rain[0]), dsp.add(bus[1], rain[1]))
    return _wet(ctx, bus, secs, 60, 60, -9, 20)


def _rain_bed(ctx, n, level, drops_per_s):
    rng = ctx.rng
    out = []
    for ch in (0, 1):
        hiss = dsp.sox(ctx, dsp.pink(ctx, n), ['highpass', 500, 'lowpass', 9000])
        hiss = dsp.gain(hiss, level * 2.5)
        drop_n = ctx.n(0.02)
        drops = []
        for k in range(16):
            d = dsp.mul(dsp.bp(ctx, dsp.noise(ctx, drop_n), rng.uniform(1500, 6000), 2.0),
                        dsp.decay(ctx, drop_n, 0.003, 0.0002))
            drops.append(d)
        t = 0.0
        secs = n / ctx.sr
        while t < secs:
            dsp.mix(hiss, rng.choice(drops), ctx.n(t), level * rng.uniform(0.2, 1.5))
            t += rng.expovariate(drops_per_s)
        out.append(hiss)
    return out[0], out[1]


@clip(82)
def heavy_rain(ctx, secs):
    """大雨: heavy rain pouring down on roofs and the street, thunder far off."""
    n = ctx.n(secs)
    bus = _rain_bed(ctx, n, 0.5, 3000)
    sw = dsp.env(ctx, [(0, 0), (1.5, 1), (secs * 0.4, 0.85), (secs * 0.6, 1.0), (secs - 1.5, 1), (secs, 0)], n)
    bus = (dsp.mul(bus[0], sw), dsp.mul(bus[1], sw))
    for at in (secs * 0.35, secs * 0.72):
        m = ctx.n(5.0)
        r = dsp.mul(rumble(ctx, m, 250), dsp.env(ctx, [(0, 0), (0.4, 1), (1.5, 0.6), (5.0, 0)], m))
        dsp.smix(bus, r, ctx.n(at), 0.5, 0.0)
    return _wet(ctx, bus, secs, 30, 80, -14)


@clip(90)
def pouring_water(ctx, secs):
    """倒水: water poured from a jug into a glass; the pitch rises as it fills."""
    rng = ctx.rng
    n = ctx.n(secs)
    pour = secs - 0.6
    stream = dsp.noise(ctx, n)
    centre = dsp.glide(ctx, [(0, 350), (0.5, 420), (pour, 1600), (secs, 1600)], n)
    body = dsp.svf(ctx, stream, centre, 6.0, 'bp')
    splash = dsp.mul(dsp.hp(ctx, dsp.noise(ctx, n), 3000), dsp.smooth_noise(ctx, n, 30))
    lv = dsp.env(ctx, [(0, 0), (0.15, 1), (pour - 0.3, 1), (pour, 0.2), (secs, 0)], n)
    x = dsp.mul(dsp.add(dsp.gain(body, 6.0), dsp.gain(splash, 0.3)), lv)
    t = 0.1
    while t < pour:
        m = ctx.n(0.03)
        f0 = centre[ctx.n(t)] * rng.uniform(0.7, 1.3)
        b = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, f0), (0.03, f0 * 1.6)], m), m),
                    dsp.env(ctx, [(0, 0), (0.003, 1), (0.03, 0)], m))
        dsp.mix(x, b, ctx.n(t), rng.uniform(0.1, 0.35))
        t += rng.expovariate(25)
    return _wet(ctx, x, secs, 20, 30, -16)


@clip(87)
def toilet_flush(ctx, secs):
    """冲马桶: the handle is pressed, water rushes and swirls down with gurgles, the tank
    refills with a hiss."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    m = ctx.n(0.2)
    clunk = dsp.add(dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), 800, 3.0), dsp.decay(ctx, m, 0.02)),
                    dsp.mul(dsp.sine(ctx, 180.0, m), dsp.decay(ctx, m, 0.04)))
    dsp.mix(out, clunk, ctx.n(0.05), 1.2)
    rush_end = secs * 0.6
    cut = dsp.glide(ctx, [(0, 3500), (1.0, 3000), (rush_end, 600), (secs, 500)], n)
    rush = dsp.svf(ctx, dsp.noise(ctx, n), cut, 0.8)
    swirl = dsp.svf(ctx, dsp.noise(ctx, n), array('f', (500 + 300 * math.sin(6.28 * 1.8 * i / ctx.sr) for i in range(n))), 5.0, 'bp')
    lv = dsp.env(ctx, [(0, 0), (0.25, 0), (0.6, 1.0), (rush_end * 0.7, 0.9), (rush_end, 0.35), (secs, 0.1)], n)
    x = dsp.mul(dsp.add(rush, dsp.gain(swirl, 1.5)), lv)
    dsp.mix(out, x)
    t = 0.8
    while t < rush_end + 0.8:
        k = ctx.n(0.06)
        f0 = rng.uniform(150, 450)
        g = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, f0), (0.06, f0 * 2.2)], k), k),
                    dsp.env(ctx, [(0, 0), (0.005, 1), (0.06, 0)], k))
        dsp.mix(out, g, ctx.n(t), rng.uniform(0.2, 0.5))
        t += rng.expovariate(9)
    refill = dsp.mul(dsp.sox(ctx, dsp.noise(ctx, n), ['bandpass', 2500, '1q']),
                     dsp.env(ctx, [(0, 0), (rush_end * 0.8, 0), (rush_end + 1, 0.25), (secs, 0.2)], n))
    dsp.mix(out, refill)
    return _wet(ctx, out, secs, 50, 25, -10)


# --- vehicles ------------------------------------------------------------------------------

def siren_tone(ctx, f, n):
    x = dsp.square(ctx, f, n, 0.5)
    x = dsp.add(dsp.gain(x, 0.6), dsp.gain(dsp.saw(ctx, f, n), 0.4))
    x = dsp.biquad(ctx, x, 'bp', 1500, 0.6)
    return dsp.softclip(x, 2.0)


def _doppler_pass(ctx, x, n, t_pass, speed=0.15):
    """Pan and level for a source passing by at t_pass (mono in, stereo out)."""
    p = array('f', (math.tanh((i / ctx.sr - t_pass) / (speed * 8)) for i in range(n)))
    lv = array('f', (1.0 / (1 + ((i / ctx.sr - t_pass) / 2.0) ** 2) for i in range(n)))
    return dsp.pan(dsp.mul(x, lv), p)


@clip(61)
def police_siren(ctx, secs):
    """警车: a police car approaches with its siren wailing, switches to a fast yelp as it
    passes, and drives away."""
    n = ctx.n(secs)
    pts = [(0, 650)]
    t = 0.0
    yelp_at = secs * 0.55
    while t < yelp_at:
        pts += [(t + 1.6, 1400), (t + 3.2, 650)]
        t += 3.2
    while t < secs + 0.4:
        pts += [(t + 0.15, 1350), (t + 0.3, 700)]
        t += 0.3
    f = dsp.glide(ctx, pts, n)
    t_pass = secs * 0.6
    dop = array('f', (1 + 0.04 * -math.tanh((i / ctx.sr - t_pass) / 0.8) for i in range(n)))
    f = dsp.mul(f, dop)
    x = siren_tone(ctx, f, n)
    eng = dsp.lp(ctx, dsp.saw(ctx, 45.0, n), 300)
    x = dsp.add(x, dsp.gain(eng, 0.2))
    st = _doppler_pass(ctx, x, n, t_pass)
    return _wet(ctx, st, secs, 40, 80, -12)


@clip(66)
def ambulance(ctx, secs):
    """救护车: an ambulance's two-tone hi-lo siren."""
    n = ctx.n(secs)
    pts = []
    t = 0.0
    while t < secs + 0.5:
        pts += [(t, 960), (t + 0.44, 960), (t + 0.45, 770), (t + 0.89, 770)]
        t += 0.9
    f = dsp.env(ctx, pts, n)
    x = siren_tone(ctx, f, n)
    return dsp.to_mono(_wet(ctx, x, secs, 30, 70, -12))


def horn(ctx, freqs, d, attack=0.08, bright=2500):
    m = ctx.n(d)
    x = dsp.zeros(m)
    for f in freqs:
        fr = dsp.glide(ctx, [(0, f * 0.97), (attack, f), (d, f)], m)
        dsp.mix(x, dsp.saw(ctx, fr, m, ctx.rng.random()), 0, 0.4)
    x = dsp.lp(ctx, x, bright, 0.8)
    x = dsp.add(x, dsp.gain(dsp.mul(dsp.bp(ctx, dsp.noise(ctx, m), 1200, 1.0),
                                    dsp.env(ctx, [(0, 0), (attack, 0.3), (d, 0.2)], m)), 0.3))
    return dsp.mul(dsp.softclip(x, 1.5), dsp.env(ctx, [(0, 0), (attack, 1), (d - 0.1, 1), (d, 0)], m))


@clip(69)
def train_horn(ctx, secs):
    """火车鸣笛: a diesel train's chord horn, one long blast across the valley."""
    x = horn(ctx, (311, 370, 466), secs * 0.8, 0.12, 3000)
    return dsp.to_mono(_wet(ctx, x, secs, 60, 100, -8, 40))


@clip(72)
def truck_horn(ctx, secs):
    """货车鸣笛: a truck's air horn, two blasts."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    dsp.mix(out, horn(ctx, (185, 233, 277), 0.55, 0.05, 2200), ctx.n(0.05))
    dsp.mix(out, horn(ctx, (185, 233, 277), 1.0, 0.05, 2200), ctx.n(0.8))
    return dsp.to_mono(_wet(ctx, out, secs, 40, 70, -12))


def engine(ctx, rpm, n, cyl=4, rough=0.1):
    """Engine: firing pulses at rpm * cylinders / 120 through an exhaust resonance."""
    rate = array('f', (r * cyl / 120.0 for r in rpm))
    jit = dsp.smooth_noise(ctx, n, 40)
    rate = array('f', (r * (1 + rough * j) for r, j in zip(rate, jit)))
    x = dsp.square(ctx, rate, n, 0.2)
    x = dsp.add(x, dsp.gain(dsp.saw(ctx, array('f', (r * 0.5 for r in rate)), n), 0.5))
    nz = dsp.mul(dsp.noise(ctx, n), dsp.array('f', (0.5 + 0.5 * v for v in x)))
    x = dsp.add(x, dsp.gain(nz, 0.4))
    cut = array('f', (200 + r * 0.25 for r in rpm))
    return dsp.svf(ctx, x, cut, 1.2)


@clip(67)
def engine_start(ctx, secs):
    """汽发动车: the starter motor cranks, the engine catches, revs twice and settles to idle."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    crank = 1.3
    m = ctx.n(crank)
    pulses = array('f', (max(0.0, v) for v in dsp.sine(ctx, 9.5, m)))
    st = dsp.mul(dsp.add(dsp.bp(ctx, dsp.noise(ctx, m), 900, 1.5), dsp.gain(dsp.saw(ctx, 190.0, m), 0.3)), pulses)
    whine = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, 700), (crank, 900)], m), m), dsp.const(m, 0.08))
    dsp.mix(out, dsp.add(st, whine), ctx.n(0.1), 0.6)
    rest = n - ctx.n(crank)
    rpm = dsp.env(ctx, [(0, 400), (0.3, 1600), (0.8, 1100), (1.6, 3600), (2.3, 1300), (3.0, 2900),
                        (3.6, 950), (secs, 850)], rest, 1.0)
    e = engine(ctx, rpm, rest)
    lv = dsp.env(ctx, [(0, 0), (0.1, 1), (secs, 0.8)], rest)
    dsp.mix(out, dsp.mul(e, lv), ctx.n(crank), 0.9)
    return _wet(ctx, out, secs, 25, 40, -14)


def squeal(ctx, n, f, wobble=0.05):
    w = dsp.smooth_noise(ctx, n, 14)
    fr = array('f', (a * (1 + wobble * b) for a, b in zip(f, w)))
    tone = dsp.add(dsp.sine(ctx, fr, n), dsp.gain(dsp.sine(ctx, array('f', (2 * v for v in fr)), n), 0.3))
    nz = dsp.svf(ctx, dsp.noise(ctx, n), fr, 8.0, 'bp')
    return dsp.add(dsp.gain(tone, 0.6), dsp.gain(nz, 0.8))


@clip(68)
def drift(ctx, secs):
    """汽车漂移: a car revs hard, slides sideways with tyres screaming, and drives off."""
    n = ctx.n(secs)
    rpm = dsp.env(ctx, [(0, 2500), (0.5, 6000), (1.0, 5200), (secs * 0.7, 5800), (secs, 4000)], n)
    e = engine(ctx, rpm, n, 4, 0.05)
    slide = (0.6, secs * 0.75)
    f = dsp.glide(ctx, [(0, 1500), (slide[0], 1500), (slide[0] + 0.5, 2100), (slide[1], 1700), (secs, 1600)], n)
    sq = squeal(ctx, n, f, 0.06)
    sq = dsp.mul(sq, dsp.env(ctx, [(0, 0), (slide[0], 0), (slide[0] + 0.15, 1), (slide[1] - 0.3, 0.9), (slide[1], 0), (secs, 0)], n))
    pan = dsp.env(ctx, [(0, -0.8), (secs, 0.8)], n)
    st = dsp.pan(dsp.add(dsp.gain(e, 0.7), dsp.gain(sq, 0.6)), pan)
    return _wet(ctx, st, secs, 30, 80, -14)


@clip(71)
def brakes(ctx, secs):
    """刹车: hard braking: tyres screech as the car slows, and it stops with a jolt."""
    n = ctx.n(secs)
    stop = secs * 0.7
    f = dsp.glide(ctx, [(0, 2200), (stop, 1500), (secs, 1500)], n)
    sq = squeal(ctx, n, f, 0.04)
    sq = dsp.mul(sq, dsp.env(ctx, [(0, 0), (0.05, 1), (stop - 0.2, 0.9), (stop, 0), (secs, 0)], n))
    out = dsp.add(sq, dsp.gain(dsp.mul(dsp.lp(ctx, dsp.noise(ctx, n), 400),
                                       dsp.env(ctx, [(0, 0.5), (stop, 0.3), (stop + 0.05, 0)], n)), 0.8))
    dsp.mix(out, thud(ctx, 60, 0.35), ctx.n(stop), 0.7)
    return dsp.to_mono(_wet(ctx, out, secs, 30, 70, -14))


@clip(83)
def motorcycle(ctx, secs):
    """摩托车: a motorcycle roars past, shifting up a gear."""
    n = ctx.n(secs)
    rpm = dsp.env(ctx, [(0, 3000), (1.2, 7500), (1.35, 5000), (secs * 0.75, 8200), (secs, 7000)], n, 1.0)
    e = engine(ctx, rpm, n, 2, 0.15)
    e = dsp.softclip(dsp.gain(e, 2.0), 1.0)
    return _wet(ctx, _doppler_pass(ctx, e, n, secs * 0.55, 0.1), secs, 20, 60, -16)


@clip(59)
def helicopter(ctx, secs):
    """直升飞机: a helicopter comes in low, hovers overhead and moves off."""
    n = ctx.n(secs)
    rate = 17.0
    ph = dsp.phase(ctx, rate, n)
    slaps = array('f', (math.exp(-((p % 1.0) * 8)) for p in ph))
    blade = dsp.mul(dsp.lp(ctx, dsp.noise(ctx, n), 900), slaps)
    thump = dsp.mul(dsp.sine(ctx, 68.0, n), slaps)
    whine = dsp.vibrato(ctx, 2300.0, n, 0.7, 15)
    turbine = dsp.add(dsp.sine(ctx, whine, n), dsp.gain(dsp.bp(ctx, dsp.noise(ctx, n), 2300, 4.0), 2.0))
    x = dsp.add(dsp.add(dsp.gain(blade, 2.0), dsp.gain(thump, 0.8)), dsp.gain(turbine, 0.015))
    x = dsp.add(x, dsp.gain(rumble(ctx, n, 150), 0.3))
    dist = dsp.env(ctx, [(0, 0.05), (secs * 0.45, 1.0), (secs * 0.65, 1.0), (secs, 0.08)], n, 1.0)
    cut = array('f', (600 + 7000 * d for d in dist))
    x = dsp.svf(ctx, x, cut, 0.7)
    x = dsp.mul(x, dist)
    pan = dsp.env(ctx, [(0, -0.7), (secs * 0.5, 0.0), (secs, 0.8)], n)
    return _wet(ctx, dsp.pan(x, pan), secs, 30, 90, -14)


# --- animals -------------------------------------------------------------------------------

def bark(ctx, f0=480, d=0.16, a=1.0):
    m = ctx.n(d)
    f = dsp.glide(ctx, [(0, f0 * 0.8), (d * 0.2, f0), (d, f0 * 0.6)], m)
    amp = dsp.env(ctx, [(0, 0), (0.008, 1), (d * 0.5, 0.7), (d, 0)], m)
    x = V.vocal(ctx, m, f, [(0, (700, 1500, 2600, 3600)), (d, (550, 1200, 2500, 3500))], amp,
                0.35, 1.0, rough=0.8, bright=0.8, jitter=0.04)
    return dsp.gain(x, a)


@clip(74)
def dog_barking(ctx, secs):
    """狗叫音效: a dog barking at the door: two woofs, a growl, then three more."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    t = 0.05
    for k in range(2):
        dsp.mix(out, bark(ctx, rng.uniform(430, 520)), ctx.n(t))
        t += 0.32
    m = ctx.n(0.9)
    growl = V.vocal(ctx, m, dsp.vibrato(ctx, 95.0, m, 22, 80), [(0, 'o')],
                    dsp.env(ctx, [(0, 0), (0.1, 0.6), (0.8, 0.5), (0.9, 0)], m), 0.3, 1.0, rough=1.0,
                    bright=0.5)
    dsp.mix(out, growl, ctx.n(t + 0.2), 0.8)
    t += 1.3
    while t < secs - 0.4:
        dsp.mix(out, bark(ctx, rng.uniform(450, 560), rng.uniform(0.13, 0.2)), ctx.n(t))
        t += rng.uniform(0.26, 0.4)
    return dsp.to_mono(_wet(ctx, out, secs, 35, 60, -12))


@clip(63)
def wolf_howl(ctx, secs):
    """狼叫: a wolf howling at night, a second one answering far off."""
    n = ctx.n(secs)
    bus = dsp.stereo(n)

    def howl(d, lo, hi, end):
        m = ctx.n(d)
        f = dsp.glide(ctx, [(0, lo), (d * 0.3, hi), (d * 0.75, hi * 0.95), (d, end)], m)
        f = dsp.vibrato(ctx, f, m, 5.0, 15)
        amp = dsp.env(ctx, [(0, 0), (0.25, 0.9), (d * 0.8, 1.0), (d, 0)], m)
        return V.vocal(ctx, m, f, [(0, 'u'), (d * 0.35, 'o'), (d, 'u')], amp, 0.3, 1.15,
                       bright=0.45)

    dsp.smix(bus, howl(secs * 0.75, 330, 700, 430), ctx.n(0.05), 1.0, -0.3)
    far = dsp.lp(ctx, howl(secs * 0.5, 380, 780, 500), 2500)
    dsp.smix(bus, far, ctx.n(secs * 0.45), 0.35, 0.7)
    return _wet(ctx, bus, secs, 80, 100, -4, 40)


@clip(62)
def crow_flying(ctx, secs):
    """乌鸦飞过: a crow flaps past overhead, cawing three times."""
    rng = ctx.rng
    n = ctx.n(secs)
    mono = dsp.zeros(n)
    for k, t in enumerate((0.25, 0.85, 1.5)):
        d = 0.32
        m = ctx.n(d)
        f = dsp.glide(ctx, [(0, 620), (0.05, 720), (d, 560)], m)
        fm = dsp.smooth_noise(ctx, m, 120)
        f = array('f', (a * (1 + 0.08 * b) for a, b in zip(f, fm)))
        amp = dsp.env(ctx, [(0, 0), (0.02, 1), (d * 0.7, 0.8), (d, 0)], m)
        caw = V.vocal(ctx, m, f, [(0, (900, 1500, 2600, 3500)), (d, (800, 1300, 2500, 3400))], amp,
                      0.4, 1.0, rough=1.0, bright=0.9, jitter=0.05)
        dsp.mix(mono, caw, ctx.n(t), 1.0 - 0.1 * k)
    t = 0.0
    while t < secs - 0.2:
        m = ctx.n(0.09)
        fl = dsp.mul(dsp.lp(ctx, dsp.noise(ctx, m), 700), dsp.env(ctx, [(0, 0), (0.03, 1), (0.09, 0)], m))
        dsp.mix(mono, fl, ctx.n(t), 0.5)
        t += rng.uniform(0.2, 0.26)
    pan = dsp.env(ctx, [(0, -0.9), (secs, 0.9)], n)
    lv = dsp.env(ctx, [(0, 0.5), (secs * 0.45, 1.0), (secs, 0.4)], n)
    return _wet(ctx, dsp.pan(dsp.mul(mono, lv), pan), secs, 50, 100, -10, 20)


# --- eerie ---------------------------------------------------------------------------------

@clip(60)
def will_o_wisp(ctx, secs):
    """鬼火声: will-o'-the-wisps: soft, high glassy chimes drifting with a flanged shimmer
    and a cold breath of wind."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    scale = [79, 82, 84, 86, 89, 91, 94]
    t = 0.0
    while t < secs - 0.4:
        f = music.hz(rng.choice(scale))
        b = music.bell(ctx, f, 0.3, 0.5, ratio=rng.choice([2.76, 3.5, 4.1]), index=1.2, tau=0.8)
        dsp.mix(out, b, ctx.n(t))
        t += rng.uniform(0.08, 0.3)
    wind = dsp.mul(dsp.svf(ctx, dsp.noise(ctx, n), dsp.glide(ctx, [(0, 700), (secs, 1300)], n), 5.0, 'bp'),
                   dsp.env(ctx, [(0, 0), (0.5, 0.4), (secs, 0.2)], n))
    x = dsp.add(out, wind)
    x = dsp.sox(ctx, x, ['flanger', '3', '4', '0', '70', '0.3', 'sine', '25', 'lin'])
    return _wet(ctx, x, secs, 80, 40, -4, 30)


# --- cartoon gags --------------------------------------------------------------------------

@clip(13)
def boing(ctx, secs):
    """搞笑1: a cartoon spring "boing"."""
    n = ctx.n(secs)
    d = secs * 0.9
    m = ctx.n(d)
    wob = dsp.mul(dsp.sine(ctx, 11.0, m), dsp.decay(ctx, m, d * 0.4))
    f = array('f', (230 * (1 + 0.35 * w) * (1 + 0.25 * i / m) for i, w in enumerate(wob)))
    x = dsp.add(dsp.sine(ctx, f, m), dsp.gain(dsp.tri(ctx, array('f', (2 * v for v in f)), m), 0.3))
    x = dsp.mul(x, dsp.env(ctx, [(0, 0), (0.005, 1), (d, 0)], m, 1.5))
    return dsp.fit(x, n)


@clip(14)
def sad_trombone(ctx, secs):
    """搞笑2: a muted trombone's "wah, wah, wah, waaah" of failure (original notes)."""
    song = music.Song(ctx, 150, secs + 0.5)
    notes = [(0, 0.8, 57), (1, 0.8, 56), (2, 0.8, 55), (3, 2.6, 54)]
    for beat, beats, mid in notes:
        d = beats * song.beat
        m = ctx.n(d + 0.1)
        f = music.hz(mid)
        vib = 0 if beats < 1 else 1
        fr = dsp.vibrato(ctx, f, m, 6.0, 40 * vib) if vib else dsp.const(m, f)
        fr = dsp.mul(fr, dsp.glide(ctx, [(0, 0.97), (0.05, 1.0), (d + 0.1, 1.0 - 0.05 * vib)], m))
        x = dsp.add(dsp.saw(ctx, fr, m), dsp.gain(dsp.saw(ctx, dsp.gain(fr, 1.004), m), 0.7))
        wah = dsp.env(ctx, [(0, 400), (0.12, 1400), (d, 900 if vib else 600)], m)
        if vib:
            wah = dsp.mul(wah, array('f', (1 + 0.5 * math.sin(6.28 * 3.0 * i / ctx.sr) for i in range(m))))
        x = dsp.svf(ctx, x, wah, 1.8)
        x = dsp.mul(x, dsp.env(ctx, [(0, 0), (0.03, 1), (d - 0.05, 0.85), (d + 0.1, 0)], m))
        dsp.smix(song.bus, x, song.at(beat), 1.0, -0.1)
    wet = dsp.reverb(ctx, song.bus, 35, 50, 50, 10, -10)
    return _cut(wet, ctx.n(secs))


@clip(15)
def pop(ctx, secs):
    """搞笑3: a quick cartoon "bloop-pop"."""
    n = ctx.n(secs)
    d = 0.22
    m = ctx.n(d)
    f = dsp.glide(ctx, [(0, 250), (d, 1100)], m)
    x = dsp.mul(dsp.sine(ctx, f, m), dsp.env(ctx, [(0, 0), (0.01, 1), (d, 0.3)], m))
    k = ctx.n(0.15)
    p = dsp.mul(dsp.add(dsp.sine(ctx, dsp.glide(ctx, [(0, 1400), (0.03, 500)], k), k),
                        dsp.gain(dsp.bp(ctx, dsp.noise(ctx, k), 2000, 1.0), 0.8)), dsp.decay(ctx, k, 0.025))
    out = dsp.zeros(n)
    dsp.mix(out, x, ctx.n(0.02))
    dsp.mix(out, p, ctx.n(0.02 + d))
    return out


@clip(16)
def slide_whistle(ctx, secs):
    """搞笑4: a slide whistle swooping up, then all the way down."""
    n = ctx.n(secs)
    d = secs * 0.9
    m = ctx.n(d)
    f = dsp.glide(ctx, [(0, 600), (d * 0.35, 2100), (d * 0.45, 2000), (d, 450)], m)
    f = dsp.vibrato(ctx, f, m, 7, 12)
    x = dsp.sine(ctx, f, m)
    x = dsp.add(x, dsp.gain(dsp.mul(dsp.svf(ctx, dsp.noise(ctx, m), f, 10.0, 'bp'), dsp.const(m, 1.0)), 0.25))
    x = dsp.mul(x, dsp.env(ctx, [(0, 0), (0.04, 1), (d - 0.1, 0.9), (d, 0)], m))
    return dsp.fit(x, n)


@clip(17)
def bonk_dazed(ctx, secs):
    """搞笑5: a cartoon bonk on the head and little birds tweeting round it."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    k = ctx.n(0.3)
    bonk = dsp.mul(dsp.add(dsp.sine(ctx, dsp.glide(ctx, [(0, 700), (0.05, 380)], k), k),
                           dsp.gain(dsp.sine(ctx, 1010.0, k), 0.4)), dsp.decay(ctx, k, 0.07))
    dsp.mix(out, bonk, ctx.n(0.02), 1.2)
    t = 0.35
    rng = ctx.rng
    while t < secs - 0.2:
        m = ctx.n(0.07)
        f0 = rng.uniform(2600, 3600)
        tw = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, f0), (0.07, f0 * 1.3)], m), m),
                     dsp.env(ctx, [(0, 0), (0.01, 1), (0.07, 0)], m))
        dsp.mix(out, tw, ctx.n(t), 0.35)
        t += rng.uniform(0.09, 0.15)
    return out


@clip(18)
def clown_horn(ctx, secs):
    """搞笑6: a clown's bulb horn: honk-honk."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    for t, d in ((0.05, 0.3), (0.5, 0.55)):
        m = ctx.n(d)
        f = dsp.glide(ctx, [(0, 380), (0.04, 440), (d, 400)], m)
        x = dsp.add(dsp.saw(ctx, f, m), dsp.gain(dsp.square(ctx, dsp.gain(f, 1.5), m), 0.4))
        x = dsp.biquad(ctx, x, 'peak', 1300, 2.0, 12)
        x = dsp.softclip(dsp.lp(ctx, x, 4000), 2.0)
        x = dsp.mul(x, dsp.env(ctx, [(0, 0), (0.02, 1), (d - 0.05, 0.9), (d, 0)], m))
        dsp.mix(out, x, ctx.n(t))
    return out


@clip(19)
def run_away(ctx, secs):
    """搞笑7: cartoon feet scrambling on the spot, then zooming off."""
    rng = ctx.rng
    n = ctx.n(secs)
    out = dsp.zeros(n)
    t = 0.02
    gap = 0.09
    while t < 1.0:
        dsp.mix(out, music.woodblock(ctx, rng.choice([700, 820, 950])), ctx.n(t), 0.7)
        t += gap
        gap = max(0.05, gap * 0.95)
    d = secs - 1.05
    m = ctx.n(d)
    f = dsp.glide(ctx, [(0, 1400), (d, 300)], m)
    z = dsp.add(dsp.sine(ctx, f, m), dsp.gain(music.whoosh(ctx, d, 3000, 800, 1.0), 1.5))
    z = dsp.mul(z, dsp.env(ctx, [(0, 1), (d, 0)], m, 1.5))
    dsp.mix(out, z, ctx.n(1.0))
    return out


# --- stage lights --------------------------------------------------------------------------

def switch(ctx, heavy=1.0):
    k = ctx.n(0.3)
    x = dsp.add(dsp.mul(dsp.bp(ctx, dsp.noise(ctx, k), 1800, 2.0), dsp.decay(ctx, k, 0.006)),
                dsp.mul(dsp.sine(ctx, 95.0, k), dsp.decay(ctx, k, 0.06 * heavy)))
    return dsp.gain(x, 1.5)


@clip(34)
def lights_on(ctx, secs):
    """fcwr灯亮: a big switch clunks, the lights hum up and the stage opens on a
    bright, shimmering chord."""
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    dsp.smix(bus, switch(ctx), ctx.n(0.05), 1.0, 0.0)
    m = ctx.n(1.2)
    hum = dsp.mul(dsp.add(dsp.saw(ctx, dsp.glide(ctx, [(0, 50), (1.2, 100)], m), m),
                          dsp.gain(dsp.sine(ctx, dsp.glide(ctx, [(0, 300), (1.2, 1200)], m), m), 0.4)),
                  dsp.env(ctx, [(0, 0), (1.0, 0.5), (1.2, 0)], m))
    dsp.smix(bus, dsp.lp(ctx, hum, 2000), ctx.n(0.1), 0.6, 0.0)
    dsp.smix(bus, music.riser(ctx, 1.1, 300, 6000), ctx.n(0.2), 0.5, 0.0)
    song = music.Song(ctx, 120, secs)
    hit = 2.6
    song.notes(music.pad, [(hit, 5, [60, 64, 67, 71, 74], 0.9)], g=0.5)
    song.notes(music.strings, [(hit, 5, [48, 55, 64, 72], 0.8)], g=0.35)
    for k, mid in enumerate((84, 88, 91, 95, 96, 100)):
        song.note(music.bell, hit + k * 0.25, 1, mid, 0.5, pan=(-0.6 + 0.24 * k), g=0.3)
    song.hit(music.crash(ctx, 0.8, 3.0), hit, 0.5)
    bus = (dsp.add(bus[0], song.bus[0]), dsp.add(bus[1], song.bus[1]))
    return _wet(ctx, bus, secs, 60, 70, -8)


@clip(35)
def lights_off(ctx, secs):
    """fcwr灯灭: the switch clunks off, the lights power down with a falling whine and the hall
    drops into a low boom."""
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    dsp.smix(bus, switch(ctx, 1.5), ctx.n(0.05), 1.0, 0.0)
    d = 2.2
    m = ctx.n(d)
    f = dsp.glide(ctx, [(0, 900), (d, 60)], m)
    x = dsp.add(dsp.saw(ctx, f, m), dsp.gain(dsp.sine(ctx, dsp.gain(f, 0.5), m), 0.8))
    x = dsp.svf(ctx, x, dsp.glide(ctx, [(0, 3000), (d, 150)], m), 1.0)
    x = dsp.mul(x, dsp.env(ctx, [(0, 0), (0.05, 1), (d, 0)], m, 1.5))
    dsp.smix(bus, x, ctx.n(0.1), 0.8, 0.0)
    k = ctx.n(2.5)
    boom = dsp.mul(dsp.sine(ctx, dsp.glide(ctx, [(0, 70), (2.5, 35)], k), k), dsp.decay(ctx, k, 0.8, 0.005))
    boom = dsp.add(boom, dsp.gain(dsp.mul(rumble(ctx, k, 200), dsp.decay(ctx, k, 0.6)), 0.6))
    dsp.smix(bus, boom, ctx.n(0.15), 1.0, 0.0)
    return _wet(ctx, bus, secs, 70, 90, -6)
