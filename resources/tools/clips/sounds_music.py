"""Music and words: the original intros and jingles, the sung captions over their backings,
and the spoken skits. Melodies and chord progressions are written here; none quotes a known
tune, theme or sound logo."""

from array import array

import dsp
import music
import voice as V
from music import m
from sounds import clip
from sounds_fx import _cut, punch, slide_whistle, boing, swoosh
from sounds_voice import crowd_laughter, applause, cheer, goofy_laugh


def _finish(ctx, song, secs, reverberance=55, room=80, wet=-9, predelay=15):
    out = dsp.reverb(ctx, song.bus, reverberance, 50, room, predelay, wet)
    n = ctx.n(secs)
    return dsp.fade(dsp.fit(out[0], n), ctx.sr, 0.002, 0.5), dsp.fade(dsp.fit(out[1], n), ctx.sr, 0.002, 0.5)


def _ostinato(song, inst, start, bars, pattern, roots, g=0.3, pan=0.0, vel=0.8, step=0.5):
    """Repeats an interval pattern (semitones above each bar's root) in `step`-beat notes."""
    seq = []
    for b in range(bars):
        root = roots[b % len(roots)]
        for k, iv in enumerate(pattern):
            if iv is not None:
                seq.append((start + b * 4 + k * step, step * 0.9, root + iv, vel))
    song.notes(inst, seq, pan=pan, g=g)


def _drums(song, start, bars, kick=(0, 2), snare=(1, 3), hats=True, g=1.0, clap=False):
    ctx = song.ctx
    k = music.kick(ctx)
    s = music.clap(ctx) if clap else music.snare(ctx)
    h = music.hat(ctx)
    for b in range(bars):
        base = start + b * 4
        for beat in kick:
            song.hit(k, base + beat, 0.9 * g)
        for beat in snare:
            song.hit(s, base + beat, 0.6 * g, 0.1)
        if hats:
            for e in range(8):
                song.hit(h, base + e * 0.5, (0.35 if e % 2 else 0.2) * g, -0.3)


@clip(31)
def epic_intro(ctx, secs):
    """气势片头: a grand cinematic opener in D minor: a timpani roll and low strings build up,
    string ostinato and horns state a theme, choir and drums join, a last triumphant chord."""
    song = music.Song(ctx, 96, secs + 2)
    # timpani roll crescendo over the first two bars
    for k in range(32):
        song.hit(music.timpani(ctx, music.hz(38), 0.25 + 0.7 * k / 32, 0.8), k * 0.25, 0.8)
    song.notes(music.strings, [(0, 8, [38, 45], 0.7)], g=0.5)
    song.hit(music.riser(ctx, 8 * song.beat * 0.5, 200, 5000), 4, 0.2)
    prog = [m('D2'), m('Bb1'), m('F2'), m('C2')]
    # ostinato under the theme
    _ostinato(song, music.strings, 8, 12, [12, 12, 15, 12, 19, 12, 17, 15], prog, g=0.12, vel=0.7,
              pan=-0.3)
    for b in range(12):
        root = prog[b % 4]
        song.notes(music.strings, [(8 + b * 4, 4, [root, root + 12], 0.8)], g=0.25)
        song.hit(music.timpani(ctx, music.hz(root + 12), 1.0), 8 + b * 4, 0.9)
        song.hit(music.timpani(ctx, music.hz(root + 12), 0.7), 8 + b * 4 + 2, 0.7)
    theme = [(8, 2, 62), (10, 2, 69), (12, 1.5, 70), (13.5, 0.5, 69), (14, 2, 67), (16, 1, 65),
             (17, 1, 67), (18, 2, 69), (20, 3, 64), (23, 1, 60)]
    song.notes(music.brass, theme, g=0.35, pan=0.2)
    song.notes(music.brass, [(b, d, n - 12, 0.8) for b, d, n in theme], g=0.25, pan=-0.2)
    # second statement, higher, with choir and drums
    theme2 = [(24, 1, 74), (25, 1, 72), (26, 2, 69), (28, 1, 70), (29, 1, 72), (30, 2, 74),
              (32, 1, 77), (33, 1, 76), (34, 1, 74), (35, 1, 72), (36, 4, 69)]
    song.notes(music.brass, theme2, g=0.4, pan=0.15)
    song.notes(music.strings, [(b, d, n + 12, 0.9) for b, d, n in theme2], g=0.15, pan=-0.15)
    for b, chord in ((24, [62, 65, 69]), (28, [58, 62, 65]), (32, [65, 69, 72]), (36, [60, 64, 67])):
        song.notes(music.choir, [(b, 4, chord, 0.8)], g=0.3)
    for b in range(24, 40, 2):
        song.hit(music.tom(ctx, 90), b, 0.8, -0.2)
        song.hit(music.tom(ctx, 70), b + 1, 0.7, 0.2)
        song.hit(music.tom(ctx, 110), b + 1.5, 0.5, 0.0)
    # build and the final chord
    song.notes(music.brass, [(40, 2, [55, 62, 67], 0.9), (42, 2, [57, 61, 64, 69], 1.0)], g=0.3)
    song.notes(music.strings, [(40, 4, [43, 50, 55], 0.9)], g=0.3)
    for k in range(16):
        song.hit(music.snare(ctx, 0.3 + 0.6 * k / 16), 40 + k * 0.25, 0.5)
    end = 44
    song.notes(music.brass, [(end, 5, [50, 57, 62, 66, 69], 1.0)], g=0.4)
    song.notes(music.strings, [(end, 6, [38, 50, 62, 66, 74], 1.0)], g=0.3)
    song.notes(music.choir, [(end, 5, [62, 66, 69], 1.0)], g=0.3)
    song.hit(music.crash(ctx, 1.0, 4.0), end, 0.7)
    song.hit(music.timpani(ctx, music.hz(38), 1.0, 3.0), end, 1.2)
    from sounds_fx import gong
    song.hit(dsp.to_mono(gong(ctx, 4.0)), end, 0.4)
    return _finish(ctx, song, secs, 60, 90, -8)


# Chords of the fcwr theme (A major): vi IV I V
FCWR = [[m('F#3'), m('A3'), m('C#4')], [m('D3'), m('F#3'), m('A3')],
        [m('A3'), m('C#4'), m('E4')], [m('E3'), m('G#3'), m('B3')]]
FCWR_B = [[m('D3'), m('F#3'), m('A3')], [m('E3'), m('G#3'), m('B3')],
          [m('C#3'), m('E3'), m('G#3')], [m('F#3'), m('A3'), m('C#4')]]


def _fcwr_section(song, start, bars, chords, melody=None, drums=True, lead_g=0.22, arp=True,
                  octave=0):
    ctx = song.ctx
    for b in range(bars):
        ch = chords[b % len(chords)]
        song.notes(music.pad, [(start + b * 4, 4, ch, 0.7)], g=0.12)
        root = ch[0] - 12
        if drums:
            song.notes(music.bass, [(start + b * 4 + e * 0.5, 0.45, root, 0.8) for e in range(8)], g=0.3)
        if arp:
            pat = [0, 1, 2, 1, 2, 0, 1, 2]
            song.notes(music.pluck, [(start + b * 4 + e * 0.5, 0.45, ch[pat[e]] + 12, 0.7)
                                     for e in range(8)], g=0.16, pan=0.35)
    if drums:
        _drums(song, start, bars, kick=(0, 1, 2, 3), snare=(1, 3), clap=True, g=0.9)
    if melody:
        song.notes(music.lead, [(start + b, d, n + octave, v) for b, d, n, v in melody], g=lead_g,
                   pan=-0.1)


# The fcwr theme: eight bars (beat, beats, midi, velocity), original.
FCWR_THEME = [
    (0, 1, 73, 0.9), (1, 0.5, 76, 0.8), (1.5, 1.5, 78, 0.9), (3, 1, 76, 0.7),
    (4, 1, 74, 0.9), (5, 0.5, 73, 0.8), (5.5, 1.5, 71, 0.8), (7, 1, 69, 0.7),
    (8, 1.5, 69, 0.9), (9.5, 0.5, 71, 0.8), (10, 1, 73, 0.9), (11, 1, 76, 0.8),
    (12, 3, 71, 0.9),
    (16, 1, 73, 0.9), (17, 0.5, 76, 0.8), (17.5, 1.5, 81, 1.0), (19, 1, 80, 0.8),
    (20, 1, 78, 0.9), (21, 0.5, 76, 0.8), (21.5, 1.5, 74, 0.8), (23, 1, 73, 0.7),
    (24, 1, 74, 0.9), (25, 1, 73, 0.8), (26, 1, 71, 0.8), (27, 1, 68, 0.8), (28, 4, 69, 0.9),
]
FCWR_B_THEME = [
    (0, 2, 78, 0.8), (2, 2, 76, 0.8), (4, 1, 76, 0.8), (5, 1, 78, 0.8), (6, 2, 80, 0.9),
    (8, 2, 80, 0.8), (10, 2, 76, 0.8), (12, 3, 78, 0.9), (15, 1, 73, 0.7),
    (16, 2, 78, 0.8), (18, 2, 76, 0.8), (20, 1, 76, 0.8), (21, 1, 80, 0.8), (22, 2, 83, 1.0),
    (24, 4, 81, 0.9), (28, 4, 76, 0.8),
]


@clip(32)
def fcwr_opening(ctx, secs):
    """fcwr片头: the show's opening theme: an upbeat electronic piece in A major, intro,
    theme, bridge, break and a fuller theme, ending on a big final chord."""
    song = music.Song(ctx, 120, secs + 1)
    _fcwr_section(song, 0, 4, FCWR, drums=False)
    for b in range(0, 16, 1):
        song.hit(music.hat(ctx, 0.5 + b / 32), b + 0.5, 0.3, -0.3)
    song.hit(music.riser(ctx, 4 * song.beat, 300, 7000), 12, 0.35)
    _fcwr_section(song, 16, 8, FCWR, FCWR_THEME)
    _fcwr_section(song, 48, 8, FCWR_B, FCWR_B_THEME)
    for b in range(8):
        song.notes(music.brass, [(48 + b * 4 + 1.5, 0.4, FCWR_B[b % 4], 0.8),
                                 (48 + b * 4 + 3.5, 0.4, FCWR_B[b % 4], 0.7)], g=0.15, pan=0.2)
    # break: pad and bells only
    _fcwr_section(song, 80, 2, FCWR, drums=False, arp=False)
    for k, n in enumerate((81, 85, 88, 92, 88, 85, 81, 80)):
        song.note(music.bell, 80 + k, 1, n, 0.6, pan=(-0.5 if k % 2 else 0.5), g=0.2)
    song.hit(music.riser(ctx, 4 * song.beat, 300, 8000), 84, 0.4)
    song.hit(music.crash(ctx, 1.0), 88, 0.5)
    _fcwr_section(song, 88, 8, FCWR, FCWR_THEME, octave=12, lead_g=0.18)
    song.notes(music.strings, [(88 + b * 4, 4, [c + 12 for c in FCWR[b % 4]], 0.8) for b in range(8)],
               g=0.12)
    _fcwr_section(song, 120, 2, FCWR_B[:2], drums=True)
    end = 128
    song.notes(music.brass, [(end, 4, [57, 64, 69, 73, 76], 1.0)], g=0.3)
    song.notes(music.pad, [(end, 5, [45, 57, 64, 69, 73], 1.0)], g=0.2)
    song.hit(music.crash(ctx, 1.0, 3.5), end, 0.7)
    song.hit(music.kick(ctx, 1.2), end, 1.0)
    return _finish(ctx, song, secs, 40, 60, -12)


@clip(33)
def fcwr_entrance(ctx, secs):
    """fcwr入场: walk-on music: punchy brass hits, then a driving E minor groove with a brass
    riff and a cheering crowd."""
    song = music.Song(ctx, 128, secs + 1)
    stab = [m('E3'), m('B3'), m('E4'), m('G4')]
    for beat in (0, 1.5, 3, 4):
        song.notes(music.brass, [(beat, 0.4, stab, 1.0)], g=0.3)
        song.hit(music.kick(ctx, 1.2), beat, 1.0)
        song.hit(music.crash(ctx, 0.8, 1.5), beat, 0.3)
    song.hit(music.riser(ctx, 3 * song.beat, 300, 6000), 5, 0.4)
    bars = (len(song.bus[0]) / ctx.sr / song.beat - 8) / 4
    body = int(bars) - 2
    riff = [0, 0, 3, 0, 5, 0, 7, 5]
    roots = [m('E2'), m('E2'), m('C2'), m('D2')]
    _ostinato(song, music.bass, 8, body, riff, roots, g=0.35, vel=0.9)
    _drums(song, 8, body, kick=(0, 1, 2, 3), snare=(1, 3), clap=True)
    for b in range(body):
        r = roots[b % 4] + 24
        if b % 2 == 0:
            song.notes(music.brass, [(8 + b * 4 + 0.5, 0.3, [r, r + 7, r + 12], 0.9),
                                     (8 + b * 4 + 1.5, 0.3, [r, r + 7, r + 12], 0.8),
                                     (8 + b * 4 + 2.5, 1.2, [r + 3, r + 10, r + 15], 1.0)], g=0.18)
    lead = [(0, 1, 76), (1, 1, 79), (2, 2, 83), (4, 1, 81), (5, 1, 79), (6, 2, 76),
            (8, 1, 74), (9, 1, 76), (10, 1, 79), (11, 1, 81), (12, 4, 79)]
    for rep in range(2):
        s = 8 + 16 + rep * 16
        if s + 16 <= 8 + body * 4:
            song.notes(music.lead, [(s + b, d, n, 0.9) for b, d, n in lead], g=0.2)
    n = len(song.bus[0])
    end = 8 + body * 4
    song.notes(music.brass, [(end, 0.5, stab, 1.0), (end + 1, 0.5, stab, 1.0),
                             (end + 2, 4, [40, 47, 52, 56, 59], 1.0)], g=0.3)
    song.hit(music.crash(ctx, 1.0, 3.0), end + 2, 0.6)
    song.hit(music.kick(ctx, 1.2), end + 2, 1.0)
    c = cheer(ctx, n / ctx.sr, 14, [(0, 0), (3, 0.2), (6, 0.6), (n / ctx.sr, 0.6)])
    a = applause(ctx, n / ctx.sr, 40, 5.0, [(0, 0), (3, 0.3), (n / ctx.sr, 0.5)])
    song.add_bus(c, 0.35)
    song.add_bus(a, 0.3)
    return _finish(ctx, song, secs, 35, 70, -12)


@clip(78)
def gambler_entrance(ctx, secs):
    """赌神出场: a slow, swaggering hero's entrance in C minor: pulsing low strings and
    timpani, a proud theme on strings and horns, resolving to a blazing C major."""
    song = music.Song(ctx, 72, secs + 1)
    total = (len(song.bus[0]) / ctx.sr) / song.beat
    for b in range(0, 8, 1):
        song.hit(music.timpani(ctx, music.hz(36), 0.9), b, 0.9)
        song.hit(music.timpani(ctx, music.hz(36), 0.6), b + 0.5, 0.6)
    song.notes(music.strings, [(0, 8, [36, 43, 48], 0.7)], g=0.35)
    song.notes(music.bass, [(b * 0.5, 0.4, 36, 0.8) for b in range(16)], g=0.3)
    song.hit(music.riser(ctx, 4 * song.beat, 200, 6000), 4, 0.25)
    theme = [(8, 1, 67), (9, 0.5, 72), (9.5, 0.5, 74), (10, 2, 75), (12, 1, 74), (13, 1, 72),
             (14, 2, 67), (16, 1, 68), (17, 0.5, 70), (17.5, 0.5, 72), (18, 1, 74), (19, 1, 75),
             (20, 3, 77), (23, 1, 79)]
    song.notes(music.strings, [(b, d, n, 0.9) for b, d, n in theme], g=0.3, pan=-0.2)
    song.notes(music.brass, [(b, d, n - 12, 0.8) for b, d, n in theme], g=0.3, pan=0.2)
    for b, ch in ((8, [48, 55, 60, 63]), (12, [44, 51, 56, 60]), (16, [41, 48, 53, 56]),
                  (20, [43, 50, 55, 59])):
        song.notes(music.pad, [(b, 4, ch, 0.8)], g=0.15)
        song.notes(music.bass, [(b + e * 0.5, 0.45, ch[0] - 12, 0.8) for e in range(8)], g=0.3)
        for e in range(4):
            song.hit(music.timpani(ctx, music.hz(ch[0]), 0.8), b + e, 0.6)
    # cadence Ab - Bb - C major
    for b, ch in ((24, [44, 56, 60, 63, 68]), (25.5, [46, 58, 62, 65, 70])):
        song.notes(music.brass, [(b, 1.4, ch, 1.0)], g=0.3)
        song.hit(music.timpani(ctx, music.hz(ch[0]), 1.0), b, 1.0)
    end = 27
    song.notes(music.brass, [(end, total - end, [48, 55, 60, 64, 67, 72], 1.0)], g=0.32)
    song.notes(music.strings, [(end, total - end, [36, 48, 64, 72, 76], 1.0)], g=0.3)
    song.notes(music.choir, [(end, total - end - 0.5, [60, 64, 67], 1.0)], g=0.3)
    song.hit(music.crash(ctx, 1.0, 4.0), end, 0.7)
    song.hit(music.timpani(ctx, music.hz(36), 1.0, 3.0), end, 1.2)
    return _finish(ctx, song, secs, 65, 90, -8)


@clip(79)
def magic_atmosphere(ctx, secs):
    """魔幻气氛: a magical atmosphere: slow lydian pads, a deep drone, twinkling chimes and
    sparkles rising, soft whooshes, all in a wide space."""
    rng = ctx.rng
    song = music.Song(ctx, 60, secs + 1)
    total = len(song.bus[0]) / ctx.sr
    chords = [[50, 57, 62, 66, 69], [52, 59, 64, 68, 71], [50, 57, 61, 66, 68], [55, 62, 66, 69, 73]]
    t = 0
    k = 0
    while t < total - 2:
        song.notes(music.pad, [(t, 6, chords[k % 4], 0.7)], g=0.13)
        t += 5.5
        k += 1
    song.notes(music.strings, [(0, total, [38], 0.5)], g=0.2)
    lyd = [74, 76, 78, 80, 81, 83, 85, 86, 88, 90, 92, 93]
    t = 0.5
    while t < total - 1.5:
        n = rng.choice(lyd)
        song.note(music.bell, t, 1, n, rng.uniform(0.3, 0.7), pan=rng.uniform(-0.8, 0.8), g=0.22,
                  ratio=rng.choice([3.5, 2.76]), index=1.5, tau=1.5)
        t += rng.uniform(0.2, 0.7)
    for at in (3.0, 9.5, 16.0):
        if at < total - 3:
            for k in range(14):
                song.note(music.bell, at + k * 0.08, 0.2, 88 + k, 0.4, pan=-0.7 + k * 0.1, g=0.12,
                          ratio=4.1, index=0.8, tau=0.6)
            song.hit(music.whoosh(ctx, 2.5, 200, 2500, 1.0), at - 1.0, 0.25, rng.uniform(-0.5, 0.5))
    return _finish(ctx, song, secs, 90, 100, -4, 40)


@clip(80)
def news_opening(ctx, secs):
    """新闻联播: a news-hour opener: a driving string pulse, timpani and an original brass
    fanfare in B flat, ending on a bright chord."""
    song = music.Song(ctx, 112, secs + 1)
    total = (len(song.bus[0]) / ctx.sr) / song.beat
    prog = [m('Bb2'), m('G2'), m('Eb2'), m('F2')]
    quals = ['maj', 'min', 'maj', 'maj']
    bars = int((total - 6) // 4)
    for b in range(bars):
        root = prog[b % 4]
        ch = music.chord_tones(root + 12, quals[b % 4])
        song.notes(music.strings, [(b * 4 + e * 0.25, 0.2, ch[e % 3] + 12, 0.8 if e % 4 == 0 else 0.55)
                                   for e in range(16)], g=0.12, pan=-0.25, attack=0.01)
        song.notes(music.bass, [(b * 4 + e * 0.5, 0.4, root, 0.9) for e in range(8)], g=0.28)
        song.hit(music.timpani(ctx, music.hz(root + 12), 1.0), b * 4, 0.8)
        if b >= 2:
            song.notes(music.pad, [(b * 4, 4, ch, 0.7)], g=0.1)
    fanfare = [(8, 1, 70), (9, 0.5, 77), (9.5, 0.5, 74), (10, 2, 75), (12, 1, 74), (13, 1, 70),
               (14, 2, 72), (16, 1.5, 75), (17.5, 0.5, 74), (18, 1, 72), (19, 1, 70),
               (20, 1, 72), (21, 1, 74), (22, 2, 77)]
    song.notes(music.brass, fanfare, g=0.35, pan=0.2)
    song.notes(music.brass, [(b, d, n - 5, 0.8) for b, d, n in fanfare], g=0.22, pan=-0.1)
    for k in range(12):
        song.hit(music.snare(ctx, 0.3 + 0.5 * k / 12), 4 * bars - 3 + k * 0.25, 0.45)
    end = 4 * bars
    song.notes(music.brass, [(end, total - end - 0.5, [58, 65, 70, 74, 77], 1.0)], g=0.35)
    song.notes(music.strings, [(end, total - end - 0.5, [46, 58, 70, 74, 82], 1.0)], g=0.3)
    song.hit(music.crash(ctx, 1.0, 3.5), end, 0.6)
    for k in range(10):
        song.hit(music.timpani(ctx, music.hz(46), 0.5 + 0.05 * k), end + k * 0.125, 0.5)
    return _finish(ctx, song, secs, 50, 80, -10)


@clip(70)
def desktop_chime(ctx, secs):
    """Windows: an airy desktop-style start-up jingle of our own: a warm pad swell, a four-note
    chime that rises, a gentle middle phrase and a shimmering close."""
    song = music.Song(ctx, 80, secs + 1)
    total = (len(song.bus[0]) / ctx.sr) / song.beat
    song.notes(music.pad, [(0, 8, [53, 60, 65, 67, 69], 0.9)], g=0.2)
    song.hit(music.whoosh(ctx, 2.0, 150, 3000, 1.5), 0, 0.05)
    for k, (b, n) in enumerate(((1.0, 69), (1.5, 72), (2.0, 79), (2.75, 77))):
        song.note(music.bell, b, 2, n, 0.8, pan=-0.3 + 0.2 * k, g=0.3, ratio=2.0, index=1.2, tau=2.0)
        song.note(music.epiano, b, 2, n - 12, 0.7, pan=0.1, g=0.2)
    song.notes(music.pad, [(8, 4, [50, 57, 60, 65], 0.8), (12, 4, [46, 53, 57, 62], 0.8)], g=0.18)
    arp = [62, 65, 69, 72, 69, 65, 62, 65, 58, 62, 65, 69, 65, 62, 58, 62]
    song.notes(music.pluck, [(8 + k * 0.5, 0.45, n + 12, 0.6) for k, n in enumerate(arp)], g=0.15,
               pan=0.3)
    end = 16
    song.notes(music.pad, [(end, total - end - 1, [41, 53, 60, 65, 67, 69, 72], 0.9)], g=0.2)
    for k, n in enumerate((77, 81, 84, 88, 91)):
        song.note(music.bell, end + 0.25 + k * 0.25, 2, n, 0.5, pan=0.5 - 0.25 * k, g=0.18,
                  ratio=2.0, index=0.9, tau=2.5)
    return _finish(ctx, song, secs, 80, 90, -6, 25)


# --- sung and spoken ---------------------------------------------------------------------

@clip(50)
def silly_song(ctx, secs):
    """搞笑忐忑: a breakneck comic folk song of nonsense syllables that leap up and down,
    over woodblock, cymbals, gong and an erhu riff (all original)."""
    song = music.Song(ctx, 140, secs + 1)
    total = (len(song.bus[0]) / ctx.sr) / song.beat
    bars = int(total // 4)
    pent = [60, 62, 64, 67, 69, 72, 74, 76, 79]
    for b in range(bars):
        for e in range(8):
            song.hit(music.woodblock(ctx, 950 if e % 2 == 0 else 760), b * 4 + e * 0.5, 0.5, 0.4)
        song.hit(music.cymbal_chinese(ctx, 0.7, 0.6), b * 4 + 2, 0.35, -0.3)
        song.hit(music.tom(ctx, 100), b * 4, 0.7)
        song.notes(music.pluck, [(b * 4 + e, 0.9, [48, 55][e % 2], 0.8) for e in range(4)], g=0.3)
    from sounds_fx import gong
    g = dsp.to_mono(gong(ctx, 3.0))
    song.hit(g, 0, 0.35)
    riff = [(0, 0.5, 72), (0.5, 0.5, 74), (1, 0.5, 76), (1.5, 0.5, 74), (2, 1, 72), (3, 0.5, 69),
            (3.5, 0.5, 67)]
    for b in range(0, bars, 2):
        song.notes(music.erhu, [(b * 4 + x, d, n, 0.8) for x, d, n in riff], g=0.35, pan=-0.4,
                   slide=-1.0)
    words = ['a1', 'la1', 'la1', 'de1', 'ge1', 'de1', 'dong1', 'qiang1', 'li1', 'ge1', 'ya1', 'hei1']
    rng = ctx.rng
    notes = []
    t = 4.0
    k = 0
    while t < total - 4:
        if rng.random() < 0.2:
            d = rng.choice([1.0, 1.5])
            mid = rng.choice(pent[4:])
        else:
            d = 0.5
            mid = rng.choice(pent)
        notes.append((t, d, mid, words[k % len(words)]))
        k += 1
        t += d
        if k % 8 == 0:
            t += 0.5
    voice_bus = dsp.zeros(song.n)
    for i, (beat, d, mid, syl) in enumerate(notes):
        x = V.sing(ctx, [(syl, mid - 12 if i % 3 else mid, d * song.beat)], 'f2', 220)
        dsp.mix(voice_bus, x, song.at(beat), 0.9)
    dsp.smix(song.bus, voice_bus, 0, 1.0, 0.05)
    song.hit(g, int(total) - 3, 0.4)
    return _finish(ctx, song, secs, 35, 60, -12)


@clip(56)
def bajie_song(ctx, secs):
    """八戒背媳妇: a jolly folk ditty about Bajie carrying his bride, sung to an original
    pentatonic tune with suona, drum and cymbals."""
    song = music.Song(ctx, 124, secs + 1)
    total = (len(song.bus[0]) / ctx.sr) / song.beat
    # (syllable, midi, beats); G pentatonic
    lyric = [('ba1', 67, 0.5), ('jie4', 69, 0.5), ('bei1', 71, 0.5), ('xi2', 74, 0.5), ('fu4', 71, 2),
             ('yi1', 74, 0.5), ('bu4', 76, 0.5), ('yi4', 74, 0.5), ('hui2', 71, 0.5), ('tou2', 69, 2),
             ('xi2', 67, 0.5), ('fu4', 69, 0.5), ('xiao4', 71, 0.5), ('he1', 69, 0.5), ('he1', 67, 2),
             ('ba1', 64, 0.5), ('jie4', 67, 0.5), ('han4', 69, 0.5), ('zhi2', 71, 0.5), ('liu2', 67, 2)]
    start = 2
    t = start
    seq = []
    for syl, mid, beats in lyric:
        seq.append((t, beats, mid, syl))
        t += beats + (0.0 if beats < 1 else 0.0)
    voice_bus = dsp.zeros(song.n)
    for beat, beats, mid, syl in seq:
        x = V.sing(ctx, [(syl, mid - 12, beats * song.beat * 0.98)], '', 200)
        dsp.mix(voice_bus, x, song.at(beat))
    dsp.smix(song.bus, voice_bus, 0, 1.1, 0.0)
    song.notes(music.suona, [(b, d * 0.95, mm, 0.7) for b, d, mm, _ in seq], g=0.12, pan=0.35)
    song.notes(music.suona, [(0, 0.5, 74, 0.9), (0.5, 0.5, 76, 0.9), (1, 1, 79, 1.0)], g=0.25, pan=0.35)
    end_song = t
    song.notes(music.suona, [(end_song, 0.5, 74, 0.9), (end_song + 0.5, 0.5, 76, 0.9),
                             (end_song + 1, 2, 79, 1.0)], g=0.25, pan=0.35)
    beats = int(total)
    for b in range(beats):
        song.hit(music.tom(ctx, 95 if b % 2 == 0 else 120), b, 0.7, -0.1)
        if b % 2 == 1:
            song.hit(music.cymbal_chinese(ctx, 0.6, 0.5), b, 0.3, -0.35)
    song.notes(music.pluck, [(b, 0.9, [43, 50][b % 2], 0.8) for b in range(beats)], g=0.3)
    song.hit(music.cymbal_chinese(ctx, 1.0, 1.5), end_song + 1, 0.5)
    return _finish(ctx, song, secs, 35, 60, -12)


@clip(37)
def bill_reminder(ctx, secs):
    """催电话费: a telephone reminder: two beeps, then an operator's recorded voice asks you
    to top up your phone bill, over soft hold music."""
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    beep_n = ctx.n(0.35)
    beep = dsp.mul(dsp.sine(ctx, 450.0, beep_n), dsp.env(ctx, [(0, 0), (0.01, 1), (0.34, 1), (0.35, 0)], beep_n))
    dsp.smix(bus, beep, ctx.n(0.1), 0.4)
    dsp.smix(bus, beep, ctx.n(0.6), 0.4)
    text = ('nin2 hao3, nin2 de hua4 fei4 yu2 e2 yi3 bu4 zu2. '
            'wei4 le bu2 ying3 xiang3 nin2 de zheng4 chang2 shi3 yong4, '
            'qing3 jin3 kuai4 chong1 zhi2 jiao3 fei4. xie4 xie4.')
    v = V.speak(ctx, text, 'f4', 60, 150, gap=1)
    v = dsp.sox(ctx, v, ['highpass', 250, 'lowpass', 3800, 'equalizer', 2000, '1q', 3])
    at = ctx.n(1.2)
    dsp.smix(bus, v, at, 1.0)
    song = music.Song(ctx, 90, secs)
    prog = [[60, 64, 67, 71], [57, 60, 64, 67], [53, 57, 60, 64], [55, 59, 62, 65]]
    for b in range(int(secs / song.beat / 4) + 1):
        ch = prog[b % 4]
        song.notes(music.epiano, [(b * 4 + e * 0.5, 0.45, ch[(0, 2, 1, 3, 2, 1, 3, 2)[e]] + 12, 0.5)
                                  for e in range(8)], g=0.12)
    hold = dsp.sox(ctx, song.bus, ['lowpass', 3000])
    lv = dsp.env(ctx, [(0, 0), (1.0, 0), (1.5, 0.6), (secs - 1, 0.6), (secs, 0)], n)
    bus = (dsp.add(bus[0], dsp.mul(dsp.fit(hold[0], n), lv)), dsp.add(bus[1], dsp.mul(dsp.fit(hold[1], n), lv)))
    return _cut(dsp.reverb(ctx, bus, 15, 50, 20, 5, -18), n)


@clip(53)
def be_decent(ctx, secs):
    """做人厚道点: a man says, firmly and a little wearily, "做人，厚道点！"."""
    n = ctx.n(secs)
    out = dsp.zeros(n)
    a = V.speak(ctx, 'zuo4 ren2,', '', 42, 130)
    b = V.speak(ctx, 'hou4 dao4 dian3!', '', 45, 125)
    dsp.mix(out, a, ctx.n(0.1))
    dsp.mix(out, b, ctx.n(0.1) + len(a) + ctx.n(0.25))
    return dsp.to_mono(_cut(dsp.reverb(ctx, out, 20, 50, 30, 5, -16), n))


def _kid(ctx, text, girl, speed=200):
    x = V.speak(ctx, text, 'f2' if girl else '', 80 if girl else 70, speed)
    return dsp.sox(ctx, x, ['pitch', '450' if girl else '600'])


@clip(65)
def kids_bickering(ctx, secs):
    """小孩对骂: two children squabbling, a boy on the left and a girl on the right."""
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    lines = [(False, 'ni3 shi4 ben4 dan4!'), (True, 'ni3 cai2 shi4 ben4 dan4!'),
             (False, 'ni3 shi4 xiao3 ben4 zhu1!'), (True, 'heng1! wo3 bu4 gen1 ni3 wan2 le!'),
             (False, 'lve4 lve4 lve4!')]
    t = 0.05
    for girl, text in lines:
        x = _kid(ctx, text, girl)
        dsp.smix(bus, x, ctx.n(t), 1.0, 0.55 if girl else -0.55)
        t += len(x) / ctx.sr + 0.12
    return _cut(dsp.reverb(ctx, bus, 20, 50, 30, 5, -16), n)


@clip(43)
def talking_doll(ctx, secs):
    """娃娃搞笑: a squeaky talking doll chatters over a music box, with toy squeaks."""
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    song = music.Song(ctx, 100, secs)
    box = [84, 88, 91, 88, 86, 89, 93, 89, 84, 88, 91, 96, 95, 91, 86, 83]
    for rep in range(int(secs / (len(box) * 0.5 * song.beat)) + 1):
        s = rep * len(box) * 0.5
        song.notes(music.bell, [(s + k * 0.5, 0.4, nn, 0.6) for k, nn in enumerate(box)], g=0.1,
                   ratio=5.0, index=0.6, tau=0.8)
    dsp.smix(bus, song.bus, 0, 0.7)
    lines = ['ha1 lou2! wo3 shi4 hui4 shuo1 hua4 de wa2 wa!', 'bao4 bao4 wo3 ma!',
             'xi1 xi1 xi1, ni3 hao3 hao3 xiao4 o!']
    t = 0.3
    for k, text in enumerate(lines):
        x = V.speak(ctx, text, 'f4', 90, 190)
        x = dsp.sox(ctx, x, ['pitch', '700', 'equalizer', 3000, '1q', 4])
        dsp.smix(bus, x, ctx.n(t), 1.0, 0.0)
        t += len(x) / ctx.sr + 0.35
        sq = ctx.n(0.25)
        f = dsp.glide(ctx, [(0, 1300), (0.08, 2100), (0.25, 1500)], sq)
        squeak = dsp.mul(dsp.add(dsp.sine(ctx, f, sq), dsp.gain(dsp.svf(ctx, dsp.noise(ctx, sq), f, 6, 'bp'), 0.4)),
                         dsp.env(ctx, [(0, 0), (0.02, 1), (0.2, 0.7), (0.25, 0)], sq))
        dsp.smix(bus, squeak, ctx.n(t - 0.3), 0.4, 0.3 - 0.3 * k)
    return _cut(dsp.reverb(ctx, bus, 25, 50, 30, 5, -16), n)


def rimshot(ctx):
    """"Ba-dum-tss" after a punchline."""
    n = ctx.n(1.6)
    out = dsp.zeros(n)
    dsp.mix(out, music.snare(ctx, 0.9), ctx.n(0.0))
    dsp.mix(out, music.tom(ctx, 130), ctx.n(0.16), 0.8)
    dsp.mix(out, music.kick(ctx), ctx.n(0.35))
    dsp.mix(out, music.crash(ctx, 0.8, 1.2), ctx.n(0.35), 0.3)
    return out


@clip(49)
def tobrin_bit(ctx, secs):
    """Tobrin搞笑: a stand-up bit: two silly one-liners, each followed by a rimshot and the
    audience laughing, applause at the end."""
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    jokes = ['da4 jia1 hao3, wo3 shi4 tuo1 bu4 lin2. yi1 sheng1 shuo1 wo3 yao4 duo1 yun4 dong4, '
             'suo3 yi3 wo3 mei3 tian1 zai4 chuang2 shang4 fan1 shen1 yi4 bai3 ci4!',
             'wo3 lao3 po2 shuo1 wo3 pang4. wo3 shuo1, zhe4 bu2 shi4 pang4, '
             'zhe4 shi4 ke3 ai4 de mian4 ji1 bi3 jiao4 da4!']
    t = 0.2
    for k, text in enumerate(jokes):
        v = V.speak(ctx, text, 'm3', 55 + 5 * k, 175)
        v = dsp.sox(ctx, v, ['equalizer', 2500, '1q', 3, 'reverb', 20])
        dsp.smix(bus, v, ctx.n(t), 1.0, 0.0)
        t += len(v) / ctx.sr + 0.15
        dsp.smix(bus, rimshot(ctx), ctx.n(t), 0.8, 0.2)
        laugh_len = min(5.0, secs - t - 0.3) if k == 0 else secs - t
        sw = [(0, 0.2), (0.4, 1.0), (laugh_len * 0.5, 0.7), (laugh_len, 0.05)]
        lau = crowd_laughter(ctx, laugh_len, 16, sw, room=75)
        dsp.smix(bus, lau, ctx.n(t + 0.2), 0.7)
        if k == len(jokes) - 1:
            ap = applause(ctx, laugh_len, 35, 5.0, [(0, 0), (1.0, 0.5), (2.0, 1.0), (laugh_len, 0.3)])
            dsp.smix(bus, ap, ctx.n(t + 0.8), 0.5)
        t += 4.0
    return _cut(bus, n)


@clip(51)
def marvek_bit(ctx, secs):
    """Marvek搞笑: Marvek gets a fright: "哎呀妈呀！", a slide whistle falls, "吓死宝宝了！",
    a boing, and his goofy laugh."""
    n = ctx.n(secs)
    bus = dsp.stereo(n)
    t = 0.1
    a = V.speak(ctx, 'ai1 ya1 ma1 ya1!', '', 70, 190)
    a = dsp.sox(ctx, a, ['pitch', '250'])
    dsp.smix(bus, a, ctx.n(t), 1.0)
    t += len(a) / ctx.sr + 0.1
    sw = slide_whistle(ctx, 1.2)
    sw = dsp.fit(sw, ctx.n(1.2))
    dsp.smix(bus, sw, ctx.n(t), 0.5, 0.3)
    t += 1.3
    b = V.speak(ctx, 'xia4 si3 bao3 bao3 le!', '', 75, 200)
    b = dsp.sox(ctx, b, ['pitch', '300'])
    dsp.smix(bus, b, ctx.n(t), 1.0)
    t += len(b) / ctx.sr + 0.1
    dsp.smix(bus, boing(ctx, 1.0), ctx.n(t), 0.5, -0.3)
    t += 0.9
    lg = goofy_laugh(ctx, max(1.0, secs - t))
    dsp.smix(bus, lg, ctx.n(t), 0.9)
    return _cut(dsp.reverb(ctx, bus, 20, 50, 30, 5, -16), n)
