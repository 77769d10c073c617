"""What each picture shows. Every function draws on a Canvas of the picture's size."""

import math
import random

from draw import (HEI, KAI, MING, SANS, SANS_BOLD, Canvas, Mvg, circle, ellipse, line, mix,
                  n, polygon, polyline, pt, rect, rrect, shade)
from elements import (ACCENT, BRAND, GOLD, GREEN, HOT, ORANGE, audio_waveform,
                      condenser_mic, eq_screen, fader, glow_text, gradient_text,
                      handheld_mic, headphones, knob, led_meter, light_rays, mixing_desk,
                      monitor_speaker, pci_card, pill, radial_spectrum, sine_wave,
                      sound_card, spectrum_bars, studio_background, vu_meter, wave_bundle)

GOLD_TEXT = [(0, "#fff4c2"), (0.5, "#f2c14e"), (1, "#c07a12")]
ICE_TEXT = [(0, "#ffffff"), (0.55, "#bfefff"), (1, "#3aa8ff")]
HOT_TEXT = [(0, "#ffd0de"), (0.5, "#ff5080"), (1, "#c0103e")]


# ---- box 4: the studio and its gear -----------------------------------------------------

def slide_4_1(c):
    studio_background(c, seed=41, spots=[(70, 80, 110, "#1e6fff", 0.55)])
    condenser_mic(c, 70, 18, 0.62)
    glow_text(c, 132, 78, "Zorvan", 40, font=SANS_BOLD)
    gradient_text(c, 133, 120, "音频工作室", 31, GOLD_TEXT, outline="#3a2400")
    c.text(134, 146, "专业声卡调试 · 人声效果", 14, fill="#bfe6ff")
    audio_waveform(c, 0, 290, 178, 15, seed=411, color=ACCENT)


def slide_4_2(c):
    studio_background(c, top="#14061f", bottom="#3a0f52", seed=42,
                      spots=[(145, 40, 150, "#ff3d8b", 0.35)],
                      bokeh_colors=(HOT, "#7a5cff", ORANGE))
    spectrum_bars(c, 0, 200, 290, 120, 24, seed=421, segments=14, glow=False)
    c.add(rect(0, 0, 290, 200), fill="#0b0312", opacity=0.55)
    glow_text(c, 145, 62, "声卡调试", 46, anchor="middle", glow=HOT, weight=0.02)
    sound_card(c, 38, 118, 252, 178, name="Zorvan")


def slide_4_3(c):
    c.background([(0, "#101318"), (1, "#1d2229")])
    mixing_desk(c, 8, 70, 292, 296, 5, seed=43, master=False)
    c.gradient(rect(0, 0, 300, 66), (0, 0, 300, 66), [(0, "#0a2a5c"), (1, "#06162f")])
    glow_text(c, 150, 44, "专业调音台", 34, anchor="middle", weight=0.02)
    c.add(line(0, 66, 300, 66), stroke=ACCENT, width=2)


def slide_4_4(c):
    studio_background(c, top="#03161c", bottom="#0a3b46", seed=44,
                      spots=[(85, 110, 120, "#00e0c0", 0.35)],
                      bokeh_colors=(ACCENT, "#00e0c0", "#7a5cff"))
    wave_bundle(c, 0, 290, 150, 36, ["#00e0c0", ACCENT, "#7a5cff"], seed=441, width=1.6)
    headphones(c, 85, 76, 0.95, accent="#00e0c0")
    glow_text(c, 262, 78, "一对一", 30, anchor="end", glow="#00e0c0", weight=0.02)
    gradient_text(c, 262, 120, "远程调试", 32, ICE_TEXT, anchor="end", outline="#002630")


def slide_4_5(c):
    studio_background(c, top="#060a14", bottom="#10203a", seed=45, bokeh=8)
    glow_text(c, 184, 34, "效果调试 · EQ 均衡", 24, anchor="middle", weight=0.015)
    eq_screen(c, 14, 46, 354, 210, seed=451)


def slide_4_6(c):
    studio_scene(c, seed=46, title="Zorvan音频工作室", subtitle="专业声卡调试 · 人声效果定制")


def slide_4_7(c):
    studio_background(c, top="#1a1206", bottom="#3d2a0c", seed=47,
                      spots=[(122, 110, 130, "#ffb347", 0.35)],
                      bokeh_colors=(ORANGE, GOLD, "#ff6a3d"))
    vu_meter(c, 16, 22, 228, 170, 0.74)
    glow_text(c, 122, 212, "电平精准把控", 26, anchor="middle", glow=ORANGE, weight=0.02)


# ---- box 5: services ------------------------------------------------------------------------

def slide_5_1(c):
    studio_background(c, top="#0b0b10", bottom="#2a1216", seed=51,
                      spots=[(150, 140, 160, "#ff3b3b", 0.3)],
                      bokeh_colors=(HOT, ORANGE, "#ff3b3b"))
    glow_text(c, 150, 52, "外置声卡", 44, anchor="middle", glow=HOT, weight=0.02)
    c.text(150, 76, "USB AUDIO INTERFACE", 12, fill="#ffc9d6", font=SANS_BOLD,
           anchor="middle", kerning=2)
    sound_card(c, 18, 122, 281, 196, name="Zorvan")


def daw_tracks(c, x0, y0, x1, y1, names, colors, seed, label_size=12):
    """A few tracks of a recording program: names on the left, waveforms on the right."""
    w, h = x1 - x0, y1 - y0
    c.gradient(rrect(x0, y0, x1, y1, 6), (x0, y0, x1, y1), [(0, "#1a1f29"), (1, "#0d1016")])
    ruler = h * 0.1
    m = Mvg()
    lx = x0 + w * 0.22
    for i in range(13):
        xx = lx + (x1 - lx) * i / 12.0
        m.add(line(xx, y0 + ruler * 0.45, xx, y0 + ruler), stroke="#7d8796", width=1)
        if i % 3 == 0:
            m.text(xx + 2, y0 + ruler * 0.5, "%d:%02d" % (i // 6, (i * 10) % 60),
                   ruler * 0.42, fill="#7d8796", font=SANS)
    c.draw(m)
    th = (h - ruler) / float(len(names))
    for i, (name, col) in enumerate(zip(names, colors)):
        ty = y0 + ruler + i * th
        c.add(rect(x0 + 3, ty + 2, lx - 2, ty + th - 2), fill="#232a36")
        c.add(rect(x0 + 3, ty + 2, x0 + 7, ty + th - 2), fill=col)
        c.text(x0 + 12, ty + th * 0.45, name, label_size, fill="#e6e9ee")
        c.add(rrect(x0 + 12, ty + th * 0.6, x0 + 12 + (lx - x0) * 0.25, ty + th * 0.82, 2),
              fill="#3b4454")
        c.add(rrect(x0 + 16 + (lx - x0) * 0.25, ty + th * 0.6,
                    x0 + 16 + (lx - x0) * 0.5, ty + th * 0.82, 2),
              fill=HOT if i == 0 else "#3b4454")
        c.add(rect(lx, ty + 2, x1 - 3, ty + th - 2), fill=col, opacity=0.12)
        audio_waveform(c, lx + 2, x1 - 5, ty + th / 2.0, th * 0.4, seed=seed + i,
                       color=col, step=1.5, bursts=6 + i, glow=False)
    px = lx + (x1 - lx) * 0.42
    c.add(line(px, y0, px, y1), stroke="#ffffff", width=1.2)
    c.add(polygon([(px - 5, y0), (px + 5, y0), (px, y0 + 7)]), fill="#ffffff")


def slide_5_2(c):
    studio_background(c, top="#07101d", bottom="#102a4a", seed=52, bokeh=6)
    glow_text(c, 160, 38, "人声创作 · 后期混音", 26, anchor="middle", weight=0.015)
    daw_tracks(c, 10, 52, 309, 212, ["人声", "和声", "伴奏"], [ACCENT, HOT, GREEN], seed=521,
               label_size=13)


def slide_5_3(c):
    studio_background(c, top="#050b1c", bottom="#16306a", seed=53,
                      spots=[(80, 120, 130, "#3d7bff", 0.45)])
    handheld_mic(c, 95, 70, 0.9, ang=-28)
    gradient_text(c, 392, 70, "创于2013年8月", 34, GOLD_TEXT, anchor="end",
                  outline="#2a1a00", glow="#f2c14e")
    glow_text(c, 392, 116, "创始人：Zorvan", 26, anchor="end", weight=0.015)
    c.text(392, 150, "2011年起专注声卡调试", 17, fill="#bfe6ff", anchor="end")
    audio_waveform(c, 160, 400, 188, 16, seed=531, color=ACCENT, step=2)


def slide_5_4(c):
    studio_background(c, top="#16051a", bottom="#43104d", seed=54,
                      spots=[(106, 90, 110, "#ff4fd8", 0.35)],
                      bokeh_colors=(HOT, "#ff4fd8", "#7a5cff"))
    for i, r in enumerate((70, 92, 114)):
        c.layer(Mvg().add(circle(90, 68, r), stroke="#ff8fe8", width=2, opacity=0.5 - 0.12 * i),
                blur=1.5)
    handheld_mic(c, 90, 68, 0.85, ang=-32, band="#ff4fd8")
    glow_text(c, 106, 200, "K歌 · 喊麦", 30, anchor="middle", glow="#ff4fd8", weight=0.02)


def slide_5_5(c):
    c.background([(0, "#3b4049"), (0.5, "#23272e"), (1, "#15181c")])
    rng = random.Random(55)
    m = Mvg()
    for i in range(90):
        y = rng.random() * 208
        m.add(line(0, y, 300, y + rng.random() * 2 - 1), stroke="#ffffff",
              width=0.6, opacity=0.04 + 0.04 * rng.random())
    c.draw(m)
    c.text(150, 36, "效果器调试", 28, fill="#f2f4f7", anchor="middle", stroke="#f2f4f7",
           width=0.5)
    c.add(line(40, 48, 260, 48), stroke=ORANGE, width=2)
    for i, (label, v, col) in enumerate([("混响", 0.62, ACCENT), ("回声", 0.38, GREEN),
                                          ("音量", 0.8, ORANGE)]):
        kx = 58 + 92 * i
        knob(c, kx, 112, 30, v, cap="#2e3239", ring=col, ticks=False)
        c.text(kx, 182, label, 20, fill="#e6e9ee", anchor="middle")


def slide_5_6(c):
    studio_background(c, top="#041018", bottom="#0c3040", seed=56, bokeh=10)
    pci_card(c, 16, 70, 176, 150)
    sound_card(c, 204, 92, 362, 146, name=None, depth=10)
    c.text(90, 182, "内置声卡", 24, fill="#ffffff", anchor="middle", stroke="#ffffff",
           width=0.4)
    c.text(283, 182, "外置声卡", 24, fill="#ffffff", anchor="middle", stroke="#ffffff",
           width=0.4)
    gradient_text(c, 188, 44, "全部都可以调试！", 30, GOLD_TEXT, anchor="middle",
                  outline="#2a1a00")
    c.add(line(30, 200, 346, 200), stroke=ACCENT, width=1.5, opacity=0.7)


def slide_5_7(c):
    studio_background(c, top="#0a0a0c", bottom="#262a31", seed=57,
                      spots=[(150, 140, 150, "#f2c14e", 0.25)], bokeh_colors=(GOLD, ORANGE))
    for i, r in enumerate((100, 122, 144)):
        for k in (-1, 1):
            a0, a1 = (-40, 40) if k > 0 else (140, 220)
            pts = [(150 + r * math.cos(math.radians(a)), 140 + r * math.sin(math.radians(a)))
                   for a in range(a0, a1 + 1, 4)]
            c.layer(Mvg().add(polyline(pts), stroke=GOLD, width=3, cap="round",
                              opacity=0.8 - 0.2 * i), blur=1.2)
    monitor_speaker(c, 88, 26, 212, 232)
    glow_text(c, 150, 274, "监听级音质", 28, anchor="middle", glow=ORANGE, weight=0.02)


# ---- box 6: the brand ---------------------------------------------------------------------

def slide_6_1(c):
    c.background([(0, "#0a0f24"), (1, "#24124a")])
    c.radial(165, 110, 200, "#3a4cff", "none", opacity=0.5)
    light_rays(c, 165, 240, 14, "#8fb0ff", seed=61, opacity=0.1)
    wave_bundle(c, 0, 330, 168, 30, [ACCENT, "#7a5cff", HOT], seed=611, width=1.8)
    gradient_text(c, 165, 82, "相信专业", 48, GOLD_TEXT, font=KAI, anchor="middle",
                  outline="#2a1a00", glow="#f2c14e")
    gradient_text(c, 165, 140, "相信品牌", 48, GOLD_TEXT, font=KAI, anchor="middle",
                  outline="#2a1a00", glow="#f2c14e")


def arc_text(c, cx, cy, r, text, size, start, step, fill, font=SANS_BOLD):
    """Letters set round a circle, clockwise from angle start (degrees, 0 = up)."""
    m = Mvg()
    for i, ch in enumerate(text):
        a = start + step * i
        x = cx + r * math.sin(math.radians(a))
        y = cy - r * math.cos(math.radians(a))
        m.raw("push graphic-context\nfill '%s'\nstroke none\nfont '%s'\nfont-size %s\n"
              "text-anchor middle\ntranslate %s\nrotate %s\ntext 0,%s '%s'\n"
              "pop graphic-context" % (fill, font, n(size), pt(x, y), n(a), n(size * 0.35),
                                       ch))
    c.draw(m)


def badge(c, cx, cy, R, top_text, bottom_text, centre_year=True):
    c.layer(Mvg().add(circle(cx + 3, cy + 5, R), fill="#000000"), blur=R * 0.06, opacity=0.6)
    c.gradient(circle(cx, cy, R), (cx - R, cy - R, cx + R, cy + R),
               [(0, "#5fd0ff"), (0.5, "#0a6ee0"), (1, "#04306e")])
    c.gradient(circle(cx, cy, R * 0.8), (cx - R, cy - R, cx + R, cy + R),
               [(0, "#0a1f44"), (1, "#04122a")])
    c.add(circle(cx, cy, R * 0.8), stroke=GOLD, width=R * 0.025)
    c.add(circle(cx, cy, R * 0.97), stroke="#ffffff", width=R * 0.012, opacity=0.6)
    if top_text:
        k = len(top_text)
        arc_text(c, cx, cy, R * 0.875, top_text, R * 0.14, -(k - 1) * 10.5 / 2.0, 10.5,
                 "#ffffff")
    if bottom_text:
        k = len(bottom_text)
        m = Mvg()
        step = 12.0
        for i, ch in enumerate(bottom_text):
            a = 180 + (k - 1) * step / 2.0 - step * i
            x = cx + R * 0.875 * math.sin(math.radians(a))
            y = cy - R * 0.875 * math.cos(math.radians(a))
            m.raw("push graphic-context\nfill '#ffffff'\nstroke none\nfont '%s'\n"
                  "font-size %s\ntext-anchor middle\ntranslate %s\nrotate %s\ntext 0,%s '%s'\n"
                  "pop graphic-context" % (HEI, n(R * 0.15), pt(x, y), n(a - 180),
                                           n(R * 0.055), ch))
        c.draw(m)
    for a in (-90, 90):
        x = cx + R * 0.875 * math.sin(math.radians(a))
        y = cy - R * 0.875 * math.cos(math.radians(a))
        star(c, x, y, R * 0.05, GOLD)


def star(c, cx, cy, r, fill):
    pts = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * 0.45
        a = math.radians(-90 + 36 * i)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.add(polygon(pts), fill=fill)


def slide_6_2(c):
    c.background([(0, "#0b1530"), (1, "#02060f")])
    c.radial(110, 110, 140, "#1e6fff", "none", opacity=0.5)
    badge(c, 110, 110, 100, "ZORVAN AUDIO", "音频工作室")
    gradient_text(c, 110, 122, "2013", 40, GOLD_TEXT, font=SANS_BOLD, anchor="middle",
                  outline="#2a1a00")
    c.text(110, 82, "SINCE", 14, fill="#bfe6ff", font=SANS_BOLD, anchor="middle", kerning=3)
    audio_waveform(c, 60, 160, 146, 9, seed=621, color=ACCENT, step=2, glow=False)


def slide_6_3(c):
    c.background([(0, "#070312"), (1, "#140a2e")])
    c.radial(150, 140, 170, "#5a3dff", "none", opacity=0.45)
    radial_spectrum(c, 150, 140, 72, 128, 72, seed=63)
    c.gradient(circle(150, 140, 66), (84, 74, 216, 206), [(0, "#1b2a55"), (1, "#070b1a")])
    c.add(circle(150, 140, 66), stroke=ACCENT, width=2)
    condenser_mic(c, 150, 84, 0.5, stand=False, shock=False)
    glow_text(c, 150, 285, "Zorvan", 28, font=SANS_BOLD, anchor="middle", glow="#7a5cff")


def slide_6_4(c):
    c.background([(0, "#2e333b"), (1, "#16191e")])
    rng = random.Random(64)
    for i in range(4):
        x = 36 + 50 * i
        led_meter(c, x + 14, 40, x + 20, 200, 0.45 + 0.45 * rng.random(), segments=22,
                  glow=True)
        fader(c, x - 4, 40, 200, 0.3 + 0.55 * rng.random(), w=26,
              cap=("#e04848" if i == 3 else "#d9dde3"))
    c.gradient(rect(0, 0, 221, 30), (0, 0, 221, 30), [(0, "#0a2a5c"), (1, "#06162f")])
    c.text(110, 22, "精细混音", 19, fill="#ffffff", anchor="middle", stroke="#ffffff",
           width=0.3)


def slide_6_5(c):
    studio_background(c, top="#140406", bottom="#3a0a10", seed=65,
                      spots=[(110, 80, 120, "#ff2a2a", 0.4)],
                      bokeh_colors=("#ff2a2a", ORANGE, HOT))
    c.layer(Mvg().add(rrect(30, 34, 191, 104, 14), fill="#ff2a2a"), blur=12, opacity=0.9)
    c.gradient(rrect(30, 34, 191, 104, 14), (30, 34, 191, 104),
               [(0, "#ff6b6b"), (0.5, "#e01b24"), (1, "#8c0a10")])
    c.add(rrect(36, 40, 185, 98, 10), stroke="#ffd0d0", width=1.5, opacity=0.7)
    glow_text(c, 110, 82, "ON AIR", 34, font=SANS_BOLD, anchor="middle", glow="#ffffff",
              glow_opacity=0.5, shadow=False)
    c.layer(Mvg().add(circle(52, 150, 8), fill="#ff2a2a"), blur=5)
    c.add(circle(52, 150, 7), fill="#ff3b3b")
    c.text(68, 160, "直播中", 28, fill="#ffffff", stroke="#ffffff", width=0.4)
    c.text(110, 200, "主播必备音效", 18, fill="#ffc0c8", anchor="middle")


def slide_6_6(c):
    studio_background(c, top="#e9eef5", bottom="#a9b8cc", seed=66, bokeh=12,
                      bokeh_colors=("#ffffff", "#7fb8ff", "#ffffff"))
    headphones(c, 116, 80, 1.0, color="#e8ebef", accent=BRAND, cushion="#2a2d33")
    c.text(116, 196, "耳返调试", 30, fill="#0a3a7a", anchor="middle", stroke="#0a3a7a",
           width=0.6)


def chat_bubble(c, x, y, s, fill="#ffffff", dots=BRAND):
    c.add(rrect(x, y, x + 34 * s, y + 24 * s, 8 * s), fill=fill)
    c.add(polygon([(x + 8 * s, y + 22 * s), (x + 6 * s, y + 31 * s), (x + 16 * s, y + 23 * s)]),
          fill=fill)
    for i in range(3):
        c.add(circle(x + (10 + 7 * i) * s, y + 12 * s, 2.4 * s), fill=dots)


def slide_6_7(c):
    c.background([(0, "#0d5bd7"), (1, "#06265e")])
    rng = random.Random(67)
    m = Mvg()
    for i in range(160):
        x, y = rng.random() * 248, rng.random() * 176
        m.add(circle(x, y, 0.6 + 1.8 * rng.random()), fill="#ffffff",
              opacity=0.05 + 0.25 * rng.random())
    c.layer(m, blur=0.6)
    sine_wave(c, 0, 248, 140, 18, 3.5, color="#8fd8ff", width=1.4, opacity=0.7)
    sine_wave(c, 0, 248, 140, 12, 2.2, 1.0, color="#ffffff", width=1.0, opacity=0.5)
    chat_bubble(c, 16, 20, 1.25)
    glow_text(c, 68, 44, "Zorvan音频", 28, weight=0.02, glow="#00a0ff")
    c.text(18, 92, "专业声卡调试", 26, fill="#ffe27a", stroke="#ffe27a", width=0.5)
    c.text(18, 122, "Zorvan音频调试 · 欢迎咨询", 15, fill="#e0f0ff")


# ---- the studio in one picture ----------------------------------------------------------

def studio_scene(c, seed, title, subtitle, wide=False):
    W, H = c.w, c.h
    studio_background(c, top="#03060f", bottom="#0c1d3d", seed=seed, bokeh=26,
                      spots=[(W * 0.5, H * 0.35, W * 0.45, "#2050c0", 0.5)])
    light_rays(c, W * 0.5, -H * 0.1, 12, "#6fa0ff", seed=seed + 1, opacity=0.06)
    # wall screen with a recording session
    sx0, sx1 = W * 0.3, W * 0.7
    sy0, sy1 = H * (0.2 if not wide else 0.16), H * 0.52
    c.layer(Mvg().add(rect(sx0 - 6, sy0 - 6, sx1 + 6, sy1 + 6), fill="#4080ff"),
            blur=W * 0.02, opacity=0.5)
    c.add(rect(sx0 - 5, sy0 - 5, sx1 + 5, sy1 + 5), fill="#0a0b0d")
    daw_tracks(c, sx0, sy0, sx1, sy1, ["人声", "和声", "伴奏", "鼓组"],
               [ACCENT, HOT, GREEN, ORANGE], seed=seed + 2,
               label_size=max(8.0, (sy1 - sy0) * 0.075))
    # monitors either side
    mw = W * 0.12
    mh = mw * 1.55
    my = sy1 - mh + H * 0.04
    monitor_speaker(c, sx0 - mw * 1.35, my, sx0 - mw * 0.35, my + mh)
    monitor_speaker(c, sx1 + mw * 0.35, my, sx1 + mw * 1.35, my + mh)
    # the desk, tilted towards the viewer
    dw, dh = int(W * 1.0), int(H * 0.55)
    desk = Canvas(dw, dh, alpha=True)
    mixing_desk(desk, 0, 0, dw, dh, 16 if wide else 12, seed=seed + 3, title="MASTER")
    c.inset(desk, [(0, 0, W * 0.14, H * 0.6), (dw, 0, W * 0.86, H * 0.6),
                   (0, dh, -W * 0.08, H * 1.05), (dw, dh, W * 1.08, H * 1.05)])
    # the singer's microphone
    condenser_mic(c, W * 0.93, H * 0.24, H / 300.0 * 0.85)
    glow_text(c, W * 0.04, H * (0.12 if wide else 0.11), title, H * (0.1 if wide else 0.075),
              weight=0.02)
    c.text(W * 0.04 + 2, H * (0.2 if wide else 0.17), subtitle, H * (0.055 if wide else 0.036),
           fill="#bfe6ff")


# ---- the pictures of the window ------------------------------------------------------------

def banner(c):
    W, H = c.w, c.h
    studio_background(c, top="#04102a", bottom="#0a3a8a", seed=101, bokeh=14,
                      spots=[(40, 50, 70, "#2a8cff", 0.6), (360, 40, 120, "#5a3dff", 0.3)])
    wave_bundle(c, 150, 420, 52, 26, [ACCENT, "#7a5cff", HOT], seed=102, width=1.4)
    spectrum_bars(c, 312, 88, 108, 40, 14, seed=103, segments=8, glow=False, dim=0.05)
    condenser_mic(c, 40, 6, 0.36, stand=False)
    glow_text(c, 78, 42, "Zorvan音频工作室", 31, weight=0.025)
    c.text(80, 70, "专业声卡调试 · 人声效果定制", 15, fill="#ffe27a")
    c.add(line(80, 50, 330, 50), stroke=ACCENT, width=1, opacity=0.6)


def gallery_07(c):
    W, H = c.w, c.h
    studio_background(c, top="#040812", bottom="#0e2450", seed=107, bokeh=22,
                      spots=[(215, 210, 230, "#2a6cff", 0.6)])
    light_rays(c, 215, -40, 10, "#8fb0ff", seed=1071, opacity=0.08)
    wave_bundle(c, 0, 430, 200, 70, [ACCENT, "#7a5cff", HOT, "#00e0c0"], seed=1072,
                width=2.4)
    condenser_mic(c, 215, 50, 2.0)
    c.gradient(rect(0, 430, 430, 570), (0, 400, 430, 570),
               [(0, "#00000000"), (0.3, "#02050ccc"), (1, "#02050c")])
    gradient_text(c, 215, 492, "人声调试", 72, ICE_TEXT, anchor="middle", outline="#001a3a",
                  glow=ACCENT)
    c.text(215, 540, "Zorvan音频工作室", 30, fill="#ffe27a", anchor="middle", stroke="#ffe27a",
           width=0.4)


def gallery_09(c):
    W, H = c.w, c.h
    studio_background(c, top="#0d0509", bottom="#3a0d1a", seed=109, bokeh=20,
                      spots=[(265, 320, 260, "#ff3b5b", 0.35)],
                      bokeh_colors=(HOT, ORANGE, "#ff3b3b"))
    spectrum_bars(c, 0, 540, 530, 120, 30, seed=1091, segments=12, glow=True, dim=0.08)
    glow_text(c, 265, 100, "声卡调试", 84, anchor="middle", glow=HOT, weight=0.02)
    c.text(265, 150, "内置声卡 · 外置声卡 · 全型号", 28, fill="#ffd0dc", anchor="middle")
    sound_card(c, 40, 262, 490, 392, name="Zorvan")


def gallery_10(c):
    W, H = c.w, c.h
    c.background([(0, "#0b1a36"), (1, "#03070f")])
    c.radial(428, 120, 420, "#2a6cff", "none", opacity=0.45)
    mixing_desk(c, 24, 170, 833, 768, 12, seed=110, title="MASTER")
    glow_text(c, 428, 82, "Zorvan音频工作室", 60, anchor="middle", weight=0.02)
    c.text(428, 132, "专业调音台 · 声卡效果调试 · 人声后期", 28, fill="#bfe6ff",
           anchor="middle")


def gallery_11(c):
    W, H = c.w, c.h
    studio_background(c, top="#030a14", bottom="#0b2a52", seed=111, bokeh=24,
                      spots=[(700, 190, 260, "#1e6fff", 0.5)])
    audio_waveform(c, 380, 938, 200, 120, seed=1111, color=ACCENT, step=3, bursts=9)
    eq_screen(c, 560, 40, 900, 190, seed=1112)
    handheld_mic(c, 530, 110, 1.35, ang=-24)
    gradient_text(c, 40, 170, "专业声卡调试", 74, GOLD_TEXT, outline="#2a1a00",
                  glow="#f2c14e")
    glow_text(c, 44, 236, "Zorvan音频工作室", 40, weight=0.02)
    c.text(46, 290, "一对一远程调试 · 效果包定制 · 人声创作", 24, fill="#bfe6ff")


def gallery_12(c):
    studio_scene(c, seed=112, title="相信专业、相信品牌的力量！", subtitle="Zorvan音频工作室",
                 wide=True)


def logo(c):
    """The studio emblem on transparency."""
    cx = cy = 187.5
    badge(c, cx, cy, 178, "ZORVAN AUDIO", "音频工作室")
    condenser_mic(c, cx, 72, 0.95, stand=False)
    gradient_text(c, cx, 292, "Zorvan", 52, ICE_TEXT, font=SANS_BOLD, anchor="middle",
                  outline="#001a3a")


def logo_grain_area(t):
    """The disc, a fraction t of the emblem's radius, that the logo's faint grain covers."""
    return circle(187.5, 187.5, max(0.5, 178 * t))


def badge_frame(c, i):
    """One frame of the chat badge: a speech bubble and 在线咨询 that blink."""
    lit = i in (0, 2, 4)
    fill = "#ff7a1a" if lit else "#1a8cff"
    c.add(rrect(0, 0, 60.5, 15.5, 7.5), fill=shade(fill, -0.3))
    c.add(rrect(0.7, 0.7, 59.8, 14.8, 7), fill=fill)
    c.add(rrect(2, 1.5, 59, 7, 5), fill="#ffffff", opacity=0.22)
    bub = "#ffffff"
    c.add(rrect(3, 3, 14, 11, 3), fill=bub)
    c.add(polygon([(5, 10), (4, 14), (9, 11)]), fill=bub)
    if i != 4:
        for k in range(3):
            c.add(circle(5.8 + 2.7 * k, 7, 0.9), fill=fill)
    c.text(38, 11.8, "在线咨询", 10, fill="#ffffff", anchor="middle")


def tray_icon(c):
    """The 256 x 256 master of the tray icon (scaled down to 64 x 64)."""
    s = c.w / 256.0
    c.gradient(rrect(8 * s, 8 * s, 248 * s, 248 * s, 52 * s), (0, 0, c.w, c.h),
               [(0, "#3fb4ff"), (0.5, "#0a6ee0"), (1, "#063a8a")])
    c.add(rrect(10 * s, 10 * s, 246 * s, 246 * s, 50 * s), stroke="#ffffff", width=4 * s,
          opacity=0.35)
    for i, r in enumerate((70, 100)):
        for k in (-1, 1):
            a0, a1 = (-45, 45) if k > 0 else (135, 225)
            pts = [(128 * s + r * s * math.cos(math.radians(a)),
                    112 * s + r * s * math.sin(math.radians(a))) for a in range(a0, a1 + 1, 5)]
            c.add(polyline(pts), stroke="#bff0ff", width=14 * s, cap="round",
                  opacity=1.0 - 0.35 * i)
    c.add(rrect(98 * s, 40 * s, 158 * s, 150 * s, 30 * s), fill="#ffffff")
    for y in (70, 88, 106):
        c.add(line(108 * s, y * s, 148 * s, y * s), stroke="#0a6ee0", width=7 * s,
              cap="round")
    c.add(path_u(s), stroke="#ffffff", width=14 * s, cap="round")
    c.add(line(128 * s, 190 * s, 128 * s, 214 * s), stroke="#ffffff", width=14 * s)
    c.add(line(96 * s, 216 * s, 160 * s, 216 * s), stroke="#ffffff", width=14 * s,
          cap="round")


def path_u(s):
    return "path 'M %s A %s 0 0,0 %s'" % (pt(82 * s, 126 * s), pt(46 * s, 58 * s),
                                           pt(174 * s, 126 * s))
