"""Studio things drawn from primitives: microphones, knobs, faders, meters, waveforms,
mixing desks, sound cards, headphones, monitors, meters and screens."""

import math
import random

from draw import (HEI, KAI, SANS, SANS_BOLD, Canvas, Mvg, circle, ellipse, line, mix, n,
                  path, polygon, polyline, pt, rect, rrect, shade)

ACCENT = "#00c8ff"
BRAND = "#0088ff"
HOT = "#ff5080"
ORANGE = "#ff9a1f"
GOLD = "#f2c14e"
GREEN = "#38e070"


def rot(points, cx, cy, ang):
    a = math.radians(ang)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca)
            for x, y in points]


def metal(c, x0, x1, base="#9aa3ad", shine=None):
    """Stops of a lit cylinder: dark edges, a bright band left of the middle."""
    if shine is None:
        r, g, b = [int(base.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4)]
        shine = 0.7 if (r + g + b) / 3 > 110 else 0.32
    return [(0.0, shade(base, -0.55)), (0.22, shade(base, shine * 0.5)),
            (0.38, shade(base, shine)), (0.62, base), (1.0, shade(base, -0.6))]


# ---- backgrounds --------------------------------------------------------------------------

def studio_background(c, top="#050b1c", bottom="#0c2d63", seed=1, bokeh=18, spots=(),
                      bokeh_colors=(ACCENT, BRAND, "#7a5cff")):
    c.background([(0, top), (1, bottom)])
    for (x, y, r, col, op) in spots:
        c.radial(x, y, r, col, "none", opacity=op)
    if bokeh:
        rng = random.Random(seed)
        m = Mvg()
        for _ in range(bokeh):
            x, y = rng.random() * c.w, rng.random() * c.h
            r = (0.02 + 0.06 * rng.random()) * min(c.w, c.h)
            col = bokeh_colors[int(rng.random() * len(bokeh_colors))]
            m.add(circle(x, y, r), fill=col, opacity=0.10 + 0.12 * rng.random())
        c.layer(m, blur=max(1.5, min(c.w, c.h) / 90.0))


def light_rays(c, ox, oy, count, color, seed=2, length=None, opacity=0.12):
    rng = random.Random(seed)
    length = length or 1.5 * max(c.w, c.h)
    m = Mvg()
    for i in range(count):
        a = math.radians(200 + 140 * (i + rng.random() * 0.6) / count)
        w = math.radians(1.5 + 3 * rng.random())
        p = [(ox, oy), (ox + length * math.cos(a - w), oy - length * math.sin(a - w) * -1),
             (ox + length * math.cos(a + w), oy - length * math.sin(a + w) * -1)]
        m.add(polygon(p), fill=color, opacity=opacity * (0.5 + rng.random()))
    c.layer(m, blur=3)


# ---- text -----------------------------------------------------------------------------------

def glow_text(c, x, y, s, size, fill="#ffffff", glow=ACCENT, font=HEI, anchor="start",
              stroke=None, glow_blur=None, glow_opacity=0.9, shadow=True, weight=0.0):
    """Text with a coloured glow and a soft drop shadow; weight > 0 thickens the strokes."""
    if shadow:
        c.layer(Mvg().text(x + size * 0.04, y + size * 0.06, s, size, fill="#000000",
                           font=font, anchor=anchor, stroke="#000000", width=size * 0.06),
                blur=size * 0.06, opacity=0.8)
    if glow:
        c.layer(Mvg().text(x, y, s, size, fill=glow, font=font, anchor=anchor, stroke=glow,
                           width=size * 0.08), blur=glow_blur or size * 0.18,
                opacity=glow_opacity)
    c.text(x, y, s, size, fill=fill, font=font, anchor=anchor,
           stroke=stroke or (fill if weight else "none"),
           width=(size * weight) if weight else (size * 0.03 if stroke else 0))


def gradient_text(c, x, y, s, size, stops, font=HEI, anchor="start", weight=0.03,
                  outline=None, glow=None):
    """Text filled with a vertical gradient (outline and glow optional)."""
    w_est = size * len(s) * 1.05
    if anchor == "middle":
        x0 = x - w_est / 2
    elif anchor == "end":
        x0 = x - w_est
    else:
        x0 = x
    if glow:
        c.layer(Mvg().text(x, y, s, size, fill=glow, font=font, anchor=anchor, stroke=glow,
                           width=size * 0.1), blur=size * 0.2, opacity=0.85)
    if outline:
        c.text(x, y, s, size, fill=outline, font=font, anchor=anchor, stroke=outline,
               width=size * 0.12)
    shape = ("font '%s'\nfont-size %s\ntext-anchor %s\nstroke '#ffffff'\nstroke-width %s\n"
             "text %s '%s'") % (font, n(size), anchor, n(size * weight), pt(x, y), s)
    c.gradient(shape, (x0 - size, y - size * 1.05, x0 + w_est + size, y + size * 0.3), stops)


def pill(c, x0, y0, x1, y1, fill, text=None, size=None, text_fill="#ffffff", font=HEI,
         outline=None):
    r = (y1 - y0) / 2.0
    c.gradient(rrect(x0, y0, x1, y1, r), (x0, y0, x1, y1),
               [(0, shade(fill, 0.25)), (0.5, fill), (1, shade(fill, -0.25))])
    if outline:
        c.add(rrect(x0, y0, x1, y1, r), stroke=outline, width=1.2)
    if text:
        size = size or (y1 - y0) * 0.62
        c.text((x0 + x1) / 2.0, (y0 + y1) / 2.0 + size * 0.36, text, size, fill=text_fill,
               font=font, anchor="middle")


# ---- sound ----------------------------------------------------------------------------------

def envelope(rng, bursts):
    """A speech-like loudness curve over t in [0, 1]: a few syllable bursts."""
    parts = []
    for i in range(bursts):
        centre = (i + 0.2 + 0.6 * rng.random()) / bursts
        width = (0.25 + 0.35 * rng.random()) / bursts
        gain = 0.45 + 0.55 * rng.random()
        parts.append((centre, width, gain))

    def env(t):
        v = sum(g * math.exp(-((t - c0) / w) ** 2) for c0, w, g in parts)
        return min(1.0, v)
    return env


def audio_waveform(c, x0, x1, yc, amp, seed=3, color=ACCENT, step=2.0, bursts=7,
                   glow=True, width=None, fade=True):
    """A recorded-voice waveform, drawn as a DAW draws it: one vertical line per column."""
    rng = random.Random(seed)
    env = envelope(rng, bursts)
    m = Mvg()
    x = x0
    width = width or step * 0.6
    while x <= x1:
        t = (x - x0) / max(1.0, (x1 - x0))
        a = amp * (0.06 + 0.94 * env(t)) * (0.35 + 0.65 * rng.random())
        if fade:
            a *= min(1.0, 8 * t, 8 * (1 - t)) if (t < 0.125 or t > 0.875) else 1.0
        m.add(line(x, yc - a, x, yc + a), stroke=color, width=width)
        x += step
    if glow:
        c.layer(m, blur=amp * 0.08 + 1.5, opacity=0.8)
    c.layer(m)


def sine_wave(c, x0, x1, yc, amp, cycles, phase=0.0, color=ACCENT, width=2.0, glow=True,
              env_power=1.0, opacity=1.0):
    pts = []
    steps = int(max(40, (x1 - x0) / 1.5))
    for i in range(steps + 1):
        t = i / float(steps)
        e = math.sin(math.pi * t) ** env_power
        pts.append((x0 + (x1 - x0) * t,
                    yc + amp * e * math.sin(2 * math.pi * cycles * t + phase)))
    m = Mvg().add(polyline(pts), stroke=color, width=width, cap="round", join="round",
                  opacity=opacity)
    if glow:
        c.layer(Mvg().add(polyline(pts), stroke=color, width=width * 3, cap="round",
                          join="round"), blur=width * 2.5 + 1, opacity=0.7 * opacity)
    c.layer(m)


def wave_bundle(c, x0, x1, yc, amp, colors, seed=4, width=2.0):
    """Several overlapping sine waves, the studio's signature."""
    rng = random.Random(seed)
    for i, col in enumerate(colors):
        sine_wave(c, x0, x1, yc, amp * (0.45 + 0.55 * rng.random()),
                  1.5 + 2.5 * rng.random(), rng.random() * 6.28, color=col, width=width,
                  env_power=1.5, opacity=0.9)


def spectrum_bars(c, x0, ybase, w, h, count, seed=5, colors=(GREEN, "#f5e14a", "#ff4d4d"),
                  gap=0.25, segments=12, glow=True, levels=None, dim=0.14):
    """Segmented LED spectrum bars, like an analyser screen."""
    rng = random.Random(seed)
    bw = w / float(count)
    m = Mvg()
    seg_h = h / float(segments)
    for i in range(count):
        if levels:
            lv = levels[i]
        else:
            t = i / float(count)
            lv = 0.25 + 0.6 * math.exp(-((t - 0.22) / 0.3) ** 2) + 0.25 * rng.random()
            lv = min(1.0, lv * (1.0 - 0.35 * t))
        lit = int(round(lv * segments))
        for s in range(segments):
            frac = s / float(max(1, segments - 1))
            col = colors[0] if frac < 0.6 else (colors[1] if frac < 0.85 else colors[2])
            y1 = ybase - s * seg_h - seg_h * 0.18
            y0 = ybase - (s + 1) * seg_h + seg_h * 0.18
            bx0 = x0 + i * bw + bw * gap / 2
            bx1 = x0 + (i + 1) * bw - bw * gap / 2
            if s < lit:
                m.add(rect(bx0, y0, bx1, y1), fill=col)
            else:
                m.add(rect(bx0, y0, bx1, y1), fill=col, opacity=dim)
    if glow:
        c.layer(m, blur=max(1.0, bw * 0.3), opacity=0.6)
    c.layer(m)


def radial_spectrum(c, cx, cy, r0, r1, count, seed=6, colors=(ACCENT, "#7a5cff", HOT)):
    rng = random.Random(seed)
    m = Mvg()
    for i in range(count):
        a = 2 * math.pi * i / count - math.pi / 2
        lv = 0.25 + 0.5 * abs(math.sin(3 * a + 0.7)) * (0.5 + 0.5 * rng.random()) + \
            0.25 * rng.random()
        r = r0 + (r1 - r0) * lv
        col = mix(colors[0], colors[1], (i % (count // 2)) / float(count // 2))
        if lv > 0.85:
            col = colors[2]
        w = 2 * math.pi * r0 / count * 0.55
        m.add(line(cx + r0 * math.cos(a), cy + r0 * math.sin(a), cx + r * math.cos(a),
                   cy + r * math.sin(a)), stroke=col, width=w, cap="round")
    c.layer(m, blur=3, opacity=0.8)
    c.layer(m)


# ---- equipment --------------------------------------------------------------------------

def knob(c, cx, cy, r, value=0.5, cap="#2a2d33", mark="#ffffff", ticks=True, ring=None,
         tick_color="#c8ccd4"):
    """A rotary knob seen from above, lit from the top left; value 0..1 over 270 degrees."""
    m = Mvg()
    a0, a1 = math.radians(135), math.radians(405)
    if ticks:
        for i in range(11):
            a = a0 + (a1 - a0) * i / 10.0
            m.add(line(cx + r * 1.18 * math.cos(a), cy + r * 1.18 * math.sin(a),
                       cx + r * 1.36 * math.cos(a), cy + r * 1.36 * math.sin(a)),
                  stroke=tick_color, width=max(0.8, r * 0.07), cap="round")
    if ring:
        lit = int(round(value * 10))
        for i in range(11):
            a = a0 + (a1 - a0) * i / 10.0
            m.add(circle(cx + r * 1.3 * math.cos(a), cy + r * 1.3 * math.sin(a),
                         max(0.9, r * 0.1)), fill=ring, opacity=1.0 if i <= lit else 0.18)
    m.add(circle(cx + r * 0.06, cy + r * 0.1, r * 1.04), fill="#000000", opacity=0.45)
    m.add(circle(cx, cy, r), fill=shade(cap, -0.35))
    steps = 7
    for i in range(steps):
        t = i / float(steps - 1)
        rr = r * (0.9 - 0.28 * t)
        m.add(circle(cx - r * 0.08 * t, cy - r * 0.1 * t, rr), fill=shade(cap, 0.03 + 0.3 * t))
    a = a0 + (a1 - a0) * value
    m.add(line(cx + r * 0.25 * math.cos(a), cy + r * 0.25 * math.sin(a),
               cx + r * 0.82 * math.cos(a), cy + r * 0.82 * math.sin(a)),
          stroke=mark, width=max(1.0, r * 0.14), cap="round")
    if ring:
        c.layer(Mvg().raw("\n".join(op for op in m.ops[11:22])), blur=r * 0.15 + 0.5)
    c.draw(m)


def fader(c, x, y0, y1, pos, cap="#d9dde3", slot="#07090c", w=None, scale=True,
          stripe="#ffffff"):
    """A channel fader: a slot, a scale and a cap at pos (0 bottom .. 1 top)."""
    h = y1 - y0
    w = w or max(10.0, h * 0.16)
    m = Mvg()
    if scale:
        for i in range(11):
            yy = y0 + h * i / 10.0
            m.add(line(x - w * 0.95, yy, x - w * (0.6 if i % 5 else 0.45), yy),
                  stroke="#8a93a0", width=max(0.6, w * 0.05))
    m.add(rrect(x - w * 0.1, y0, x + w * 0.1, y1, w * 0.1), fill=slot)
    cy = y1 - h * pos
    ch = w * 0.55
    m.add(rrect(x - w / 2 + 1, cy - ch / 2 + 2, x + w / 2 + 1, cy + ch / 2 + 2, w * 0.1),
          fill="#000000", opacity=0.5)
    c.draw(m)
    c.gradient(rrect(x - w / 2, cy - ch / 2, x + w / 2, cy + ch / 2, w * 0.1),
               (x - w / 2, cy - ch / 2, x + w / 2, cy + ch / 2),
               [(0, shade(cap, 0.5)), (0.45, cap), (0.55, shade(cap, -0.35)),
                (1, shade(cap, -0.1))])
    c.add(line(x - w * 0.42, cy, x + w * 0.42, cy), stroke=stripe, width=max(1.0, ch * 0.12))


def led_meter(c, x0, y0, x1, y1, level, segments=16, glow=False):
    m = Mvg()
    m.add(rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1), fill="#050608")
    sh = (y1 - y0) / float(segments)
    lit = int(round(level * segments))
    for s in range(segments):
        frac = s / float(max(1, segments - 1))
        col = GREEN if frac < 0.65 else ("#f5e14a" if frac < 0.85 else "#ff4040")
        yb = y1 - s * sh
        m.add(rect(x0, yb - sh + sh * 0.2, x1, yb - sh * 0.05), fill=col,
              opacity=1.0 if s < lit else 0.15)
    if glow:
        c.layer(m, blur=1.2, opacity=0.7)
    c.draw(m)


def button(c, x0, y0, x1, y1, lit=None, base="#3a3f47", label=None, size=None):
    m = Mvg()
    m.add(rrect(x0, y0 + 1, x1, y1 + 1, 2), fill="#000000", opacity=0.5)
    m.add(rrect(x0, y0, x1, y1, 2), fill=lit or base)
    m.add(rrect(x0 + 1, y0 + 1, x1 - 1, y0 + (y1 - y0) * 0.4, 1.5), fill="#ffffff",
          opacity=0.18)
    if lit:
        c.layer(Mvg().add(rrect(x0, y0, x1, y1, 2), fill=lit), blur=(x1 - x0) * 0.35,
                opacity=0.9)
    c.draw(m)
    if label:
        c.text((x0 + x1) / 2.0, (y0 + y1) / 2.0 + size * 0.36, label, size, fill="#ffffff",
               font=SANS_BOLD, anchor="middle")


def condenser_mic(c, cx, top, s, body="#1c1f24", trim=GOLD, grille="#c9ced6", stand=True,
                  shock=True):
    """A large-diaphragm studio microphone: grille head, trim ring, body, shock mount."""
    hw, hh = 30 * s, 78 * s
    bw, bh = 24 * s, 84 * s
    head = rrect(cx - hw, top, cx + hw, top + hh, hw)
    c.layer(Mvg().add(rrect(cx - hw, top + 6 * s, cx + hw + 8 * s, top + hh + bh + 10 * s,
                            hw), fill="#000000"), blur=9 * s, opacity=0.55)
    c.gradient(head, (cx - hw, top, cx + hw, top + hh), metal(c, 0, 0, grille),
               vertical=False)
    m = Mvg()
    y = top + 4 * s
    while y < top + hh - 3 * s:
        dy = abs(y - (top + hh / 2.0))
        half = hw if dy < hh / 2.0 - hw else \
            math.sqrt(max(0.0, hw * hw - (dy - (hh / 2.0 - hw)) ** 2))
        m.add(line(cx - half + 1.5 * s, y, cx + half - 1.5 * s, y), stroke="#3b4048",
              width=0.9 * s, opacity=0.55)
        y += 3.2 * s
    x = cx - hw + 3.2 * s
    while x < cx + hw - 1:
        dx = abs(x - cx)
        off = hw - math.sqrt(max(0.0, hw * hw - dx * dx))
        m.add(line(x, top + off + 1.5 * s, x, top + hh - off - 1.5 * s), stroke="#3b4048",
              width=0.7 * s, opacity=0.35)
        x += 3.2 * s
    c.draw(m)
    c.radial(cx - hw * 0.35, top + hh * 0.35, hw * 0.9, "#ffffff", "none", opacity=0.35,
             shape=head)
    ry = top + hh * 0.48
    c.gradient(rect(cx - hw - 1.5 * s, ry - 4 * s, cx + hw + 1.5 * s, ry + 4 * s),
               (cx - hw - 2 * s, ry - 4 * s, cx + hw + 2 * s, ry + 4 * s),
               metal(c, 0, 0, trim), vertical=False)
    by = top + hh - 4 * s
    c.gradient(rrect(cx - hw + 2 * s, by - 3 * s, cx + hw - 2 * s, by + 6 * s, 3 * s),
               (cx - hw, by - 3 * s, cx + hw, by + 6 * s), metal(c, 0, 0, trim),
               vertical=False)
    body_shape = polygon([(cx - bw, by + 5 * s), (cx + bw, by + 5 * s),
                          (cx + bw * 0.8, by + bh), (cx - bw * 0.8, by + bh)])
    c.gradient(body_shape, (cx - bw, by, cx + bw, by + bh), metal(c, 0, 0, body),
               vertical=False)
    c.add(circle(cx, by + 22 * s, 3.2 * s), fill=BRAND)
    c.layer(Mvg().add(circle(cx, by + 22 * s, 3.2 * s), fill=ACCENT), blur=3 * s)
    c.gradient(rrect(cx - bw * 0.8, by + bh - 2 * s, cx + bw * 0.8, by + bh + 8 * s, 2 * s),
               (cx - bw, by + bh - 2 * s, cx + bw, by + bh + 8 * s), metal(c, 0, 0, trim),
               vertical=False)
    if shock:
        sy = by + bh * 0.55
        m = Mvg()
        m.add(ellipse(cx, sy, bw * 1.9, 9 * s), stroke="#0b0c0f", width=4.5 * s)
        m.add(ellipse(cx, sy, bw * 1.9, 9 * s), stroke="#5b616b", width=1.6 * s)
        for k in (-1, 1):
            m.add(line(cx + k * bw * 0.95, sy - 4 * s, cx + k * bw * 1.8, sy - 2 * s),
                  stroke="#c8102e", width=1.6 * s)
            m.add(line(cx + k * bw * 0.9, sy + 5 * s, cx + k * bw * 1.8, sy + 3 * s),
                  stroke="#c8102e", width=1.6 * s)
        c.draw(m)
    if stand:
        sy0 = by + bh + 8 * s
        c.gradient(rect(cx - 4 * s, sy0, cx + 4 * s, sy0 + 90 * s),
                   (cx - 4 * s, sy0, cx + 4 * s, sy0 + 90 * s), metal(c, 0, 0, "#50565f"),
                   vertical=False)
    return by + bh


def handheld_mic(c, cx, cy, s, ang=-30, body="#23262b", grille="#c9ced6", band=HOT):
    """A dynamic vocal microphone, ball head at (cx, cy), the handle turned by ang degrees
    from straight down (negative: towards the right). Drawn upright, then turned."""
    r = 26 * s
    L = 150 * s
    pad = 4 * s
    sw, sh = int(math.ceil(2 * (r + pad))), int(math.ceil(r + L + 2 * pad))
    ox = oy = r + pad
    shadow = rot([(cx - 18 * s, cy), (cx + 18 * s, cy), (cx + 10 * s, cy + L),
                  (cx - 10 * s, cy + L)], cx, cy, ang)
    c.layer(Mvg().add(polygon([(x + 8 * s, y + 8 * s) for x, y in shadow]), fill="#000000")
            .add(circle(cx + 8 * s, cy + 8 * s, r), fill="#000000"), blur=8 * s, opacity=0.5)
    u = Canvas(sw, sh, alpha=True)
    u.gradient(polygon([(ox - 16 * s, oy + r * 0.7), (ox + 16 * s, oy + r * 0.7),
                        (ox + 9 * s, oy + L), (ox - 9 * s, oy + L)]),
               (ox - 16 * s, oy, ox + 16 * s, oy + L), metal(u, 0, 0, body), vertical=False)
    u.add(rrect(ox - 9 * s, oy + L - 6 * s, ox + 9 * s, oy + L, 2 * s), fill="#0c0d0f")
    u.gradient(polygon([(ox - 17 * s, oy + r * 0.55), (ox + 17 * s, oy + r * 0.55),
                        (ox + 16 * s, oy + r * 1.0), (ox - 16 * s, oy + r * 1.0)]),
               (ox - 17 * s, oy, ox + 17 * s, oy + r), metal(u, 0, 0, band), vertical=False)
    u.add(rrect(ox - 5 * s, oy + L * 0.45, ox + 5 * s, oy + L * 0.6, 2 * s), fill="#101114")
    u.add(rrect(ox - 2 * s, oy + L * 0.47, ox + 2 * s, oy + L * 0.5, 1 * s), fill=GREEN)
    u.gradient(circle(ox, oy, r), (ox - r, oy - r, ox + r, oy + r), metal(u, 0, 0, grille),
               vertical=False)
    m = Mvg()
    k = -r + 3.5 * s
    while k < r:
        half = math.sqrt(max(0.0, r * r - k * k))
        m.add(line(ox - half, oy + k, ox + half, oy + k), stroke="#30343b", width=0.8 * s,
              opacity=0.55)
        m.add(line(ox + k, oy - half, ox + k, oy + half), stroke="#30343b", width=0.8 * s,
              opacity=0.55)
        k += 3.5 * s
    m.add(circle(ox, oy, r), stroke="#8c939c", width=1.5 * s)
    u.draw(m)
    u.radial(ox - r * 0.35, oy - r * 0.4, r * 0.8, "#ffffff", "none", opacity=0.45,
             shape=circle(ox, oy, r))
    corners = [(0, 0), (sw, 0), (0, sh), (sw, sh)]
    moved = rot([(cx + x - ox, cy + y - oy) for x, y in corners], cx, cy, ang)
    c.inset(u, [(a, b, x, y) for (a, b), (x, y) in zip(corners, moved)])


def headphones(c, cx, cy, s, color="#1e2127", accent=BRAND, cushion="#101114"):
    """Closed studio headphones seen from the front; (cx, cy) is where the band meets
    the sliders."""
    R = 62 * s
    arc = "M %s A %s 0 0,1 %s" % (pt(cx - R, cy), pt(R, R * 1.05), pt(cx + R, cy))
    c.layer(Mvg().add(path(arc), stroke="#000000", width=16 * s)
            .add(rrect(cx - R - 20 * s, cy + 16 * s, cx - R + 22 * s, cy + 90 * s, 12 * s),
                 fill="#000000")
            .add(rrect(cx + R - 22 * s, cy + 16 * s, cx + R + 20 * s, cy + 90 * s, 12 * s),
                 fill="#000000"), blur=7 * s, opacity=0.45)
    c.add(path(arc), stroke=shade(color, -0.35), width=13 * s, cap="round")
    c.add(path(arc), stroke=shade(color, 0.3), width=3.5 * s, cap="round")
    inner = "M %s A %s 0 0,1 %s" % (pt(cx - R * 0.82, cy - 4 * s), pt(R * 0.82, R * 0.86),
                                    pt(cx + R * 0.82, cy - 4 * s))
    c.add(path(inner), stroke=cushion, width=9 * s, cap="round")
    for k in (-1, 1):
        ex = cx + k * R
        c.gradient(rect(ex - 4 * s, cy - 6 * s, ex + 4 * s, cy + 22 * s),
                   (ex - 4 * s, cy - 6 * s, ex + 4 * s, cy + 22 * s),
                   metal(c, 0, 0, "#b8bec6"), vertical=False)
        # cushion towards the head, shell outside
        if k < 0:
            cx0, cx1, sx0, sx1 = ex + 2 * s, ex + 18 * s, ex - 18 * s, ex + 8 * s
        else:
            cx0, cx1, sx0, sx1 = ex - 18 * s, ex - 2 * s, ex - 8 * s, ex + 18 * s
        c.add(rrect(cx0, cy + 18 * s, cx1, cy + 82 * s, 8 * s), fill=cushion)
        c.add(rrect(cx0 + 2 * s, cy + 22 * s, cx1 - 2 * s, cy + 78 * s, 6 * s),
              stroke="#ffffff", width=0.8 * s, opacity=0.12)
        shell = rrect(sx0, cy + 14 * s, sx1, cy + 86 * s, 12 * s)
        c.gradient(shell, (sx0, cy + 14 * s, sx1, cy + 86 * s), metal(c, 0, 0, color),
                   vertical=False)
        mid = (sx0 + sx1) / 2.0
        c.layer(Mvg().add(rrect(mid - 4 * s, cy + 26 * s, mid + 4 * s, cy + 74 * s, 4 * s),
                          fill=accent), blur=4 * s, opacity=0.9)
        c.add(rrect(mid - 3 * s, cy + 27 * s, mid + 3 * s, cy + 73 * s, 3 * s), fill=accent)


def monitor_speaker(c, x0, y0, x1, y1, cabinet="#17191d", cone="#2b2e34", ring=GOLD):
    """A two-way studio monitor: tweeter above, woofer with a coloured surround."""
    w, h = x1 - x0, y1 - y0
    c.layer(Mvg().add(rrect(x0 + 6, y0 + 10, x1 + 8, y1 + 12, w * 0.06), fill="#000000"),
            blur=w * 0.05, opacity=0.6)
    c.gradient(rrect(x0, y0, x1, y1, w * 0.06), (x0, y0, x1, y1),
               [(0, shade(cabinet, 0.25)), (0.3, cabinet), (1, shade(cabinet, -0.4))],
               vertical=False)
    c.add(rrect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, w * 0.05), stroke="#ffffff", width=1,
          opacity=0.08)
    cx = (x0 + x1) / 2.0
    tr = w * 0.16
    ty = y0 + h * 0.2
    wr = w * 0.38
    wy = y0 + h * 0.6
    m = Mvg()
    for (yy, rr) in ((ty, tr), (wy, wr)):
        m.add(circle(cx, yy, rr * 1.12), fill="#08090b")
    m.add(circle(cx, wy, wr * 1.02), fill=ring)
    steps = 8
    for i in range(steps):
        t = i / float(steps - 1)
        m.add(circle(cx - wr * 0.05 * t, wy - wr * 0.06 * t, wr * (0.92 - 0.55 * t)),
              fill=shade(cone, -0.2 + 0.35 * t))
    m.add(circle(cx, wy, wr * 0.3), fill=shade(cone, -0.4))
    m.add(circle(cx - wr * 0.05, wy - wr * 0.06, wr * 0.24), fill=shade(cone, 0.3))
    for i in range(6):
        t = i / 5.0
        m.add(circle(cx, ty, tr * (1.0 - 0.8 * t)), fill=shade("#3a3d44", -0.3 + 0.6 * t))
    m.add(circle(cx, ty, tr * 0.2), fill="#d7dbe2")
    m.add(rrect(cx - w * 0.22, y1 - h * 0.09, cx + w * 0.22, y1 - h * 0.05, h * 0.02),
          fill="#050506")
    m.add(circle(x1 - w * 0.12, y1 - h * 0.07, max(1.5, w * 0.02)), fill=ACCENT)
    c.draw(m)
    c.layer(Mvg().add(circle(x1 - w * 0.12, y1 - h * 0.07, max(1.5, w * 0.03)), fill=ACCENT),
            blur=w * 0.02 + 1)
    c.layer(Mvg().add(circle(cx, wy, wr * 1.02), stroke=ring, width=w * 0.02), blur=w * 0.03,
            opacity=0.7)


def vu_meter(c, x0, y0, x1, y1, value=0.72, face="#f6e7b8", label="VU"):
    """An analogue VU meter with a backlit face and a red zone."""
    w, h = x1 - x0, y1 - y0
    c.layer(Mvg().add(rrect(x0 + 4, y0 + 6, x1 + 6, y1 + 8, w * 0.05), fill="#000000"),
            blur=w * 0.03, opacity=0.6)
    c.gradient(rrect(x0, y0, x1, y1, w * 0.05), (x0, y0, x1, y1),
               [(0, "#4a4f58"), (0.5, "#23262b"), (1, "#111215")])
    fx0, fy0, fx1, fy1 = x0 + w * 0.06, y0 + h * 0.08, x1 - w * 0.06, y1 - h * 0.1
    c.gradient(rect(fx0, fy0, fx1, fy1), (fx0, fy0, fx1, fy1),
               [(0, shade(face, 0.5)), (0.7, face), (1, shade(face, -0.25))])
    c.radial((fx0 + fx1) / 2, fy1, (fx1 - fx0) * 0.6, "#fff6d6", "none", opacity=0.6)
    px, py = (x0 + x1) / 2.0, fy1 + h * 0.12
    R = min(h * 0.6, w * 0.45)
    m = Mvg()
    a_lo, a_hi = math.radians(-140), math.radians(-40)
    marks = [(-20, 0.0), (-10, 0.25), (-7, 0.38), (-5, 0.5), (-3, 0.62), (-1, 0.72),
             (0, 0.78), (1, 0.84), (2, 0.9), (3, 1.0)]
    arc = []
    for i in range(41):
        a = a_lo + (a_hi - a_lo) * i / 40.0
        arc.append((px + R * math.cos(a), py + R * math.sin(a)))
    m.add(polyline(arc), stroke="#1d1d1d", width=max(1.0, h * 0.012))
    red = [(px + R * math.cos(a_lo + (a_hi - a_lo) * (0.78 + 0.22 * i / 10.0)),
            py + R * math.sin(a_lo + (a_hi - a_lo) * (0.78 + 0.22 * i / 10.0)))
           for i in range(11)]
    m.add(polyline(red), stroke="#d0202a", width=max(2.0, h * 0.04))
    for db, t in marks:
        a = a_lo + (a_hi - a_lo) * t
        col = "#d0202a" if db >= 0 else "#1d1d1d"
        m.add(line(px + R * math.cos(a), py + R * math.sin(a), px + R * 1.09 * math.cos(a),
                   py + R * 1.09 * math.sin(a)), stroke=col, width=max(1.0, h * 0.015))
        lab = ("+%d" % db) if db > 0 else str(db)
        m.text(px + R * 1.2 * math.cos(a), py + R * 1.2 * math.sin(a) + h * 0.025, lab,
               h * 0.075, fill=col, font=SANS_BOLD, anchor="middle")
    m.text(px, fy0 + (fy1 - fy0) * 0.78, label, h * 0.13, fill="#1d1d1d", font=SANS_BOLD,
           anchor="middle")
    a = a_lo + (a_hi - a_lo) * value
    m.add(line(px + 2, py + 2, px + R * 1.05 * math.cos(a) + 2, py + R * 1.05 * math.sin(a)
               + 2), stroke="#000000", width=max(1.0, h * 0.012), opacity=0.25)
    m.add(line(px, py, px + R * 1.05 * math.cos(a), py + R * 1.05 * math.sin(a)),
          stroke="#111111", width=max(1.0, h * 0.012))
    c.draw(m)
    c.gradient(rect(fx0, fy1 - h * 0.02, fx1, y1 - h * 0.02),
               (fx0, fy1 - h * 0.02, fx1, y1), [(0, "#2a2d33"), (1, "#0d0e10")])
    c.add(circle(px, fy1 + h * 0.02, h * 0.06), fill="#0d0e10")
    c.gradient(rect(fx0, fy0, fx1, fy0 + (fy1 - fy0) * 0.25), (fx0, fy0, fx1, fy1),
               [(0, "#ffffff"), (1, "#ffffff")], opacity=0.12)


def eq_screen(c, x0, y0, x1, y1, seed=7, color=ACCENT, bands=None, labels=True,
              screen="#050c18"):
    """A parametric-EQ display: log-frequency grid, the curve, its band handles."""
    w, h = x1 - x0, y1 - y0
    c.gradient(rrect(x0, y0, x1, y1, 6), (x0, y0, x1, y1),
               [(0, shade(screen, 0.12)), (1, screen)])
    m = Mvg()
    freqs = [31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000]
    fx = lambda f: x0 + w * 0.06 + (w * 0.9) * (math.log10(f) - math.log10(20)) / \
        (math.log10(20000) - math.log10(20))
    for f in freqs:
        m.add(line(fx(f), y0 + h * 0.06, fx(f), y1 - h * 0.14), stroke="#2b4a6e", width=1,
              opacity=0.7)
        if labels:
            lab = ("%dk" % (f // 1000)) if f >= 1000 else str(f)
            m.text(fx(f), y1 - h * 0.04, lab, max(7.0, h * 0.065), fill="#6d8fb5",
                   font=SANS, anchor="middle")
    yc = y0 + h * 0.46
    for db in (-12, -6, 0, 6, 12):
        yy = yc - db * h * 0.028
        m.add(line(x0 + w * 0.06, yy, x1 - w * 0.03, yy), stroke="#2b4a6e",
              width=1.4 if db == 0 else 1, opacity=0.9 if db == 0 else 0.6)
        if labels:
            m.text(x0 + w * 0.05, yy + h * 0.02, "%+d" % db if db else "0",
                   max(7.0, h * 0.055), fill="#6d8fb5", font=SANS, anchor="end")
    c.draw(m)
    bands = bands or [(60, 4.5, 0.9), (250, -3.0, 1.2), (1800, 2.5, 1.0), (4500, 5.5, 1.4),
                      (11000, 3.0, 0.8)]
    pts = []
    N = int(w / 2)
    for i in range(N + 1):
        lf = math.log10(20) + (math.log10(20000) - math.log10(20)) * i / float(N)
        g = 0.0
        for f0, gain, q in bands:
            g += gain * math.exp(-((lf - math.log10(f0)) / (0.35 / q)) ** 2)
        pts.append((fx(10 ** lf), yc - g * h * 0.028))
    area = pts + [(pts[-1][0], yc), (pts[0][0], yc)]
    c.gradient(polygon(area), (x0, y0, x1, y1), [(0, color), (1, screen)], opacity=0.35)
    c.layer(Mvg().add(polyline(pts), stroke=color, width=4, join="round"), blur=3,
            opacity=0.8)
    c.add(polyline(pts), stroke=shade(color, 0.5), width=1.8, join="round")
    cols = [HOT, ORANGE, "#f5e14a", GREEN, "#7a5cff"]
    for i, (f0, gain, q) in enumerate(bands):
        x = fx(f0)
        y = yc - gain * h * 0.028
        c.add(circle(x, y, max(3.0, h * 0.035)), fill=cols[i % len(cols)], stroke="#ffffff",
              width=1.2)
        c.text(x, y + max(2.5, h * 0.013), str(i + 1), max(5.0, h * 0.04), fill="#000000",
               font=SANS_BOLD, anchor="middle")


def channel_strip(c, x0, y0, x1, y1, rng, number=None, knob_caps=None, sel=False):
    """One channel of a mixing desk: gain and EQ knobs, pan, buttons, meter, fader."""
    w = x1 - x0
    h = y1 - y0
    cx = (x0 + x1) / 2.0
    caps = knob_caps or ["#c0392b", "#2a2d33", "#2a2d33", "#2a2d33", "#2a2d33"]
    marks = ["#ffffff", "#f5e14a", GREEN, ACCENT, "#ffffff"]
    r = min(w * 0.27, h * 0.042)
    count = max(2, min(len(caps), int(h * 0.46 / (r * 3.0))))
    y = y0 + r * 1.8
    for i in range(count):
        knob(c, cx, y, r, value=0.2 + 0.6 * rng.random(), cap=caps[i], mark=marks[i % 5],
             ticks=(w > 30))
        y += r * 3.0
    bh = min(w * 0.28, h * 0.035)
    by = y - r * 0.8
    button(c, x0 + w * 0.18, by, x1 - w * 0.18, by + bh,
           lit=("#ff3b3b" if rng.random() < 0.25 else None))
    by += bh * 1.5
    button(c, x0 + w * 0.18, by, x1 - w * 0.18, by + bh, lit=(ORANGE if sel else None))
    fy0 = by + bh * 2.2
    fy1 = y1 - max(10.0, w * 0.5)
    led_meter(c, x1 - w * 0.2, fy0, x1 - w * 0.1, fy1, 0.35 + 0.5 * rng.random(),
              segments=max(8, int((fy1 - fy0) / 6)))
    fader(c, cx - w * 0.05, fy0, fy1, 0.35 + 0.45 * rng.random(), w=min(w * 0.5, 34),
          scale=(w > 24))
    if number is not None:
        c.text(cx, y1 - max(2.0, w * 0.15), str(number), max(6.0, min(16.0, w * 0.26)),
               fill="#d5dae2", font=SANS_BOLD, anchor="middle")


def mixing_desk(c, x0, y0, x1, y1, channels, seed=8, panel="#2c3037", master=True,
                title=None):
    """A mixing desk front view: channel strips, a master section with meters."""
    rng = random.Random(seed)
    w, h = x1 - x0, y1 - y0
    c.layer(Mvg().add(rrect(x0 + 4, y0 + 8, x1 + 4, y1 + 10, 8), fill="#000000"),
            blur=min(w, h) * 0.03, opacity=0.6)
    c.gradient(rrect(x0, y0, x1, y1, 8), (x0, y0, x1, y1),
               [(0, shade(panel, 0.25)), (0.08, panel), (1, shade(panel, -0.35))])
    mw = w * 0.2 if master else 0
    cw = (w - mw - 8) / float(channels)
    caps_sets = [["#c0392b", "#2a2d33", "#2a2d33", "#2a2d33", "#d9dde3"],
                 ["#c0392b", "#1f5fa8", "#2f8f4e", "#b8860b", "#d9dde3"]]
    for i in range(channels):
        sx0 = x0 + 4 + i * cw
        c.add(line(sx0, y0 + h * 0.02, sx0, y1 - h * 0.02), stroke="#000000", width=1,
              opacity=0.5)
        c.add(line(sx0 + 1, y0 + h * 0.02, sx0 + 1, y1 - h * 0.02), stroke="#ffffff",
              width=1, opacity=0.06)
        channel_strip(c, sx0 + cw * 0.06, y0 + h * 0.02, sx0 + cw * 0.94, y1 - h * 0.01, rng,
                      number=i + 1, knob_caps=caps_sets[i % 2 if channels > 4 else 1],
                      sel=(i == 2))
    if master:
        mx0 = x1 - mw
        c.gradient(rect(mx0, y0 + 6, x1 - 6, y1 - 6), (mx0, y0, x1, y1),
                   [(0, shade(panel, -0.2)), (1, shade(panel, -0.45))])
        mcx = (mx0 + x1) / 2.0
        if title:
            c.text(mcx, y0 + h * 0.07, title, mw * 0.13, fill="#e6e9ee", font=SANS_BOLD,
                   anchor="middle")
        vx0, vx1 = mx0 + mw * 0.1, x1 - mw * 0.1
        vh = (vx1 - vx0) * 0.32
        vu_meter(c, vx0, y0 + h * 0.1, (vx0 + vx1) / 2 - 3, y0 + h * 0.1 + vh, 0.62)
        vu_meter(c, (vx0 + vx1) / 2 + 3, y0 + h * 0.1, vx1, y0 + h * 0.1 + vh, 0.7)
        ky = y0 + h * 0.1 + vh + mw * 0.2
        for j, cap in enumerate(["#2a2d33", "#2a2d33", "#d9dde3"]):
            knob(c, mx0 + mw * (0.25 + 0.25 * j), ky, mw * 0.08, 0.3 + 0.2 * j, cap=cap)
        fy0, fy1 = ky + mw * 0.25, y1 - h * 0.06
        led_meter(c, mcx - mw * 0.3, fy0, mcx - mw * 0.22, fy1, 0.78, glow=True,
                  segments=max(10, int((fy1 - fy0) / 6)))
        led_meter(c, mcx + mw * 0.22, fy0, mcx + mw * 0.3, fy1, 0.74, glow=True,
                  segments=max(10, int((fy1 - fy0) / 6)))
        fader(c, mcx, fy0, fy1, 0.72, cap="#e04848", w=mw * 0.22)


def sound_card(c, x0, y0, x1, y1, body="#b3202a", face="#1b1d22", name="Zorvan",
               depth=None):
    """An external USB sound card seen from the front with its top face: two combo inputs
    with gain rings, the monitor knob, the headphone output. Small ones go unlabelled."""
    w, h = x1 - x0, y1 - y0
    depth = h * 0.28 if depth is None else depth
    labelled = w >= 200

    def label(*a, **k):
        if labelled:
            c.text(*a, **k)
    c.layer(Mvg().add(rrect(x0 + 6, y0 + 10, x1 + 10, y1 + 14, h * 0.1), fill="#000000"),
            blur=h * 0.08, opacity=0.65)
    top = polygon([(x0 + depth * 0.6, y0 - depth), (x1 - depth * 0.6, y0 - depth),
                   (x1, y0 + h * 0.05), (x0, y0 + h * 0.05)])
    c.gradient(top, (x0, y0 - depth, x1, y0 + h * 0.05),
               [(0, shade(body, -0.2)), (1, shade(body, 0.25))])
    c.gradient(rrect(x0, y0, x1, y1, h * 0.08), (x0, y0, x1, y1),
               [(0, shade(body, 0.3)), (0.15, body), (1, shade(body, -0.45))])
    c.gradient(rrect(x0 + w * 0.025, y0 + h * 0.1, x1 - w * 0.025, y1 - h * 0.1, h * 0.05),
               (x0, y0 + h * 0.1, x1, y1 - h * 0.1),
               [(0, shade(face, 0.12)), (1, shade(face, -0.3))])
    jr = h * 0.24
    for i in range(2):
        jx = x0 + w * (0.1 + 0.14 * i)
        jy = y0 + h * 0.5
        m = Mvg()
        m.add(circle(jx, jy, jr), fill="#8c939c")
        m.add(circle(jx, jy, jr * 0.85), fill="#15171b")
        m.add(circle(jx, jy, jr * 0.36), fill="#000000", stroke="#5b616b", width=1)
        for a in (-150, -30, 90):
            aa = math.radians(a)
            m.add(circle(jx + jr * 0.6 * math.cos(aa), jy + jr * 0.6 * math.sin(aa),
                         jr * 0.1), fill="#000000")
        label(jx, y1 - h * 0.15, "IN %d" % (i + 1), h * 0.09, fill="#c8ccd4",
               font=SANS_BOLD, anchor="middle")
        c.draw(m)
    for i in range(2):
        kx = x0 + w * (0.4 + 0.12 * i)
        knob(c, kx, y0 + h * 0.45, h * 0.13, 0.55 + 0.15 * i, cap="#2a2d33", ticks=False,
             ring=GREEN)
        label(kx, y1 - h * 0.15, "GAIN %d" % (i + 1), h * 0.08, fill="#c8ccd4",
               font=SANS_BOLD, anchor="middle")
        led_meter(c, kx - h * 0.14, y0 + h * 0.2, kx + h * 0.14, y0 + h * 0.24, 1.0,
                  segments=1)
    knob(c, x0 + w * 0.76, y0 + h * 0.47, h * 0.24, 0.62, cap="#3a3d44", ticks=True)
    label(x0 + w * 0.76, y1 - h * 0.15, "MONITOR", h * 0.08, fill="#c8ccd4", font=SANS_BOLD,
           anchor="middle")
    hx = x0 + w * 0.91
    m = Mvg()
    m.add(circle(hx, y0 + h * 0.47, h * 0.1), fill="#8c939c")
    m.add(circle(hx, y0 + h * 0.47, h * 0.055), fill="#000000")
    c.draw(m)
    label(hx, y1 - h * 0.15, "PHONES", h * 0.08, fill="#c8ccd4", font=SANS_BOLD,
           anchor="middle")
    button(c, x0 + w * 0.59, y0 + h * 0.3, x0 + w * 0.65, y0 + h * 0.42, lit=HOT)
    label(x0 + w * 0.62, y0 + h * 0.55, "48V", h * 0.08, fill="#c8ccd4", font=SANS_BOLD,
           anchor="middle")
    button(c, x0 + w * 0.59, y0 + h * 0.62, x0 + w * 0.65, y0 + h * 0.74, lit=None)
    label(x0 + w * 0.62, y1 - h * 0.15, "MIX", h * 0.08, fill="#c8ccd4", font=SANS_BOLD,
           anchor="middle")
    if name:
        c.text(x0 + w * 0.05, y0 + h * 0.2, name, h * 0.1, fill="#ffffff", font=SANS_BOLD)


def pci_card(c, x0, y0, x1, y1, pcb="#0d6b3a", seed=10):
    """An internal PCI sound card: green board, gold fingers, chips, bracket with jacks."""
    rng = random.Random(seed)
    w, h = x1 - x0, y1 - y0
    c.layer(Mvg().add(rect(x0 + 6, y0 + 8, x1 + 6, y1 + 8), fill="#000000"), blur=h * 0.05,
            opacity=0.6)
    board = polygon([(x0, y0), (x1 - w * 0.06, y0), (x1 - w * 0.06, y1 - h * 0.14),
                     (x0 + w * 0.75, y1 - h * 0.14), (x0 + w * 0.75, y1 - h * 0.04),
                     (x0 + w * 0.15, y1 - h * 0.04), (x0 + w * 0.15, y1 - h * 0.14),
                     (x0, y1 - h * 0.14)])
    c.gradient(board, (x0, y0, x1, y1), [(0, shade(pcb, 0.2)), (1, shade(pcb, -0.25))])
    m = Mvg()
    for i in range(int(w * 0.6 / 5)):
        fx = x0 + w * 0.16 + i * 5
        if fx > x0 + w * 0.74:
            break
        m.add(rect(fx, y1 - h * 0.13, fx + 3, y1 - h * 0.05), fill=GOLD)
    for i in range(30):
        px0, py0 = x0 + w * (0.05 + 0.8 * rng.random()), y0 + h * (0.06 + 0.7 * rng.random())
        px1 = px0 + w * (0.1 + 0.3 * rng.random())
        m.add(line(px0, py0, px1, py0), stroke=shade(pcb, 0.35), width=0.8, opacity=0.7)
        m.add(line(px1, py0, px1, py0 + h * 0.1 * rng.random()), stroke=shade(pcb, 0.35),
              width=0.8, opacity=0.7)
    m.add(rect(x0 + w * 0.32, y0 + h * 0.22, x0 + w * 0.52, y0 + h * 0.56), fill="#111215")
    m.text(x0 + w * 0.42, y0 + h * 0.42, "DSP", h * 0.1, fill="#9aa3ad", font=SANS_BOLD,
           anchor="middle")
    for i in range(8):
        yy = y0 + h * (0.24 + 0.04 * i)
        m.add(line(x0 + w * 0.31, yy, x0 + w * 0.32, yy), stroke="#c8ccd4", width=1)
        m.add(line(x0 + w * 0.52, yy, x0 + w * 0.53, yy), stroke="#c8ccd4", width=1)
    m.add(rect(x0 + w * 0.58, y0 + h * 0.3, x0 + w * 0.68, y0 + h * 0.46), fill="#111215")
    m.add(rect(x0 + w * 0.12, y0 + h * 0.3, x0 + w * 0.22, y0 + h * 0.46), fill="#111215")
    for i in range(6):
        cx = x0 + w * (0.1 + 0.12 * i)
        cy = y0 + h * (0.68 if i % 2 else 0.14)
        m.add(circle(cx, cy, h * 0.05), fill="#1c3f8c", stroke="#8c939c", width=1)
        m.add(circle(cx, cy, h * 0.02), fill="#c8ccd4")
    c.draw(m)
    c.gradient(rect(x1 - w * 0.06, y0 - h * 0.08, x1, y1 + h * 0.02),
               (x1 - w * 0.06, y0, x1, y1), metal(c, 0, 0, "#b8bec6"), vertical=False)
    for i, col in enumerate(["#6ab04c", "#e84393", "#0984e3", "#fdcb6e"]):
        jy = y0 + h * (0.1 + 0.2 * i)
        c.add(circle(x1 - w * 0.03, jy, w * 0.022), fill=col)
        c.add(circle(x1 - w * 0.03, jy, w * 0.01), fill="#000000")
