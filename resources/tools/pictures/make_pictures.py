#!/usr/bin/env python3
"""Makes every picture of the program and its tray icon from nothing, byte for byte the
same on every run: the 21 slides, the eight pictures of the window, the tray icon, and the
hicolor icons larger than the tray icon (hicolor_128, hicolor_256, into packaging/icons/).

Usage: make_pictures.py [--out DIR] [--icons DIR] [--preview DIR] [name ...]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import encode  # noqa: E402
import scenes  # noqa: E402
from draw import CONVERT, ENV, Canvas  # noqa: E402

# name, output path (under media/), width, height, kind, bytes
SLIDES = {
    (4, 1): (290, 200, 21591), (4, 2): (290, 200, 18161), (4, 3): (300, 300, 15243),
    (4, 4): (290, 200, 20000), (4, 5): (368, 220, 10177), (4, 6): (750, 556, 61882),
    (4, 7): (244, 235, 19493),
    (5, 1): (299, 220, 16633), (5, 2): (319, 220, 13580), (5, 3): (407, 220, 14936),
    (5, 4): (213, 220, 7811), (5, 5): (300, 208, 8424), (5, 6): (376, 220, 13333),
    (5, 7): (301, 295, 20981),
    (6, 1): (330, 220, 7688), (6, 2): (220, 220, 6391), (6, 3): (300, 300, 17468),
    (6, 4): (221, 220, 8838), (6, 5): (221, 220, 13245), (6, 6): (233, 220, 7659),
    (6, 7): (248, 176, 24115),
}

PICTURES = []
for (box, k), (w, h, size) in sorted(SLIDES.items()):
    PICTURES.append(("slide_%d_%d" % (box, k), "slides/slide_%d_%d.jpg" % (box, k), w, h,
                     "baseline", size, getattr(scenes, "slide_%d_%d" % (box, k))))
PICTURES += [
    ("picture_01", "layout/picture_01.png", 420, 90, "png-rgb", 68152, scenes.banner),
    ("picture_02", "layout/picture_02.png", 375, 375, "png-rgba", 77071, scenes.logo),
    ("picture_07", "layout/picture_07.jpg", 430, 570, "progressive", 77788,
     scenes.gallery_07),
    ("picture_08", "layout/picture_08.gif", 61, 16, "gif", 3256, scenes.badge_frame),
    ("picture_09", "layout/picture_09.jpg", 530, 540, "progressive", 70152,
     scenes.gallery_09),
    ("picture_10", "layout/picture_10.jpg", 857, 784, "baseline", 260504,
     scenes.gallery_10),
    ("picture_11", "layout/picture_11.jpg", 938, 384, "progressive", 71258,
     scenes.gallery_11),
    ("picture_12", "layout/picture_12.jpg", 1295, 584, "progressive", 163493,
     scenes.gallery_12),
    ("tray_icon", "tray_icon.ico", 64, 64, "ico", 16958, scenes.tray_icon),
]

GIF_DELAYS = (10, 20, 10, 20, 200)

# The hicolor icons above the tray icon's 64 x 64, drawn at their size from its design (the
# smaller ones are made from the tray icon at build time); under packaging/icons/.
ICON_SIZES = (128, 256)
ICONS = [("hicolor_%d" % size, size) for size in ICON_SIZES]


def seed_of(name):
    return sum((i + 1) * ord(ch) for i, ch in enumerate(name))


def make_jpeg(name, w, h, progressive, target, scene, tmp, log):
    def master(grain):
        c = Canvas(w, h)
        scene(c)
        c.grain(grain, seed_of(name))
        return c.render(os.path.join(tmp, "%s_%s.png" % (name, grain)),
                        ["-depth", "8", "-strip"])
    return encode.fit_jpeg(master, target, progressive, log)


def make_png(name, w, h, rgba, target, scene, tmp, log):
    """The banner's weight is set by the strength of its grain; the logo's by how far out
    from its centre a faint grain reaches (its edge must stay clean on transparency)."""
    def render(t):
        c = Canvas(w, h, alpha=rgba)
        scene(c)
        if rgba:
            c.grain_within(0.02, seed_of(name), scenes.logo_grain_area(t))
        else:
            c.grain(t, seed_of(name))
        out = os.path.join(tmp, "%s.png" % name)
        c.render("%s:%s" % ("PNG32" if rgba else "PNG24", out),
                 ["-depth", "8", "-strip", "-define", "png:exclude-chunks=date,time",
                  "-define", "png:compression-level=9"])
        with open(out, "rb") as f:
            return f.read()
    return encode.fit_png(render, target, log, hi=1.0 if rgba else 60.0)


def raw_pixels(c, tmp, name, fmt, extra=()):
    out = os.path.join(tmp, name + "." + fmt)
    c.render("%s:%s" % (fmt, out), list(extra) + ["-depth", "8"])
    with open(out, "rb") as f:
        return f.read()


def make_gif(name, w, h, target, scene, tmp, log):
    """Five frames drawn at full size, sharing one palette."""
    frames = []
    for i in range(len(GIF_DELAYS)):
        c = Canvas(w, h, base="#d4d0c8")
        scene(c, i)
        path = c.render(os.path.join(tmp, "%s_%d.png" % (name, i)), ["-depth", "8"])
        frames.append(path)
    for colors in (64, 48, 32, 24, 16):
        quant = os.path.join(tmp, "%s_strip.rgb" % name)
        subprocess.run([CONVERT, "-limit", "thread", "1"] + frames +
                       ["-append", "+dither", "-colors", str(colors), "-depth", "8",
                        "rgb:" + quant], check=True, env=ENV)
        with open(quant, "rb") as f:
            rgb = f.read()
        pixels = [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]
        palette = sorted(set(pixels))
        index = {p: i for i, p in enumerate(palette)}
        idx = [index[p] for p in pixels]
        per = w * h
        frame_idx = [idx[i * per:(i + 1) * per] for i in range(len(GIF_DELAYS))]
        try:
            data = encode.encode_gif(w, h, palette, frame_idx, GIF_DELAYS, target)
        except ValueError:
            continue
        log("%d colours" % len(palette))
        return data
    raise ValueError("GIF too heavy")


def make_ico(name, target, scene, tmp, log):
    c = Canvas(256, 256, alpha=True)
    scene(c)
    rgba = raw_pixels(c, tmp, name, "rgba",
                      ["-filter", "Lanczos", "-resize", "64x64", "-channel", "RGBA"])
    data = encode.encode_ico(rgba, 64)
    if len(data) != target:
        raise ValueError("icon is %d bytes" % len(data))
    return data


def make_icon(size, tmp):
    """PNG, 32-bit, no time stamp: the same bytes on every run."""
    c = Canvas(size, size, alpha=True)
    scenes.tray_icon(c)
    out = os.path.join(tmp, "icon_%d.png" % size)
    c.render("PNG32:" + out, ["-depth", "8", "-strip", "-define", "png:exclude-chunks=date,time",
                              "-define", "png:compression-level=9"])
    with open(out, "rb") as f:
        return f.read()


def build(item, tmp, log):
    name, rel, w, h, kind, target, scene = item
    if kind in ("baseline", "progressive"):
        return make_jpeg(name, w, h, kind == "progressive", target, scene, tmp, log)
    if kind.startswith("png"):
        return make_png(name, w, h, kind == "png-rgba", target, scene, tmp, log)
    if kind == "gif":
        return make_gif(name, w, h, target, scene, tmp, log)
    return make_ico(name, target, scene, tmp, log)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "..",
                                                                   "media")))
    ap.add_argument("--icons", default=os.path.normpath(os.path.join(here, "..", "..", "..",
                                                                     "packaging", "icons")))
    ap.add_argument("--preview", help="only draw the pictures as PNGs into this folder")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    items = [p for p in PICTURES if not args.names or p[0] in args.names]
    icons = [i for i in ICONS if not args.names or i[0] in args.names]
    tmp = tempfile.mkdtemp(prefix="pictures.")
    try:
        for name, size in icons:
            data = make_icon(size, tmp)
            dest = os.path.join(args.preview or args.icons,
                                "%s.png" % name if args.preview else
                                "%dx%d/apps/soundboard.png" % (size, size))
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            with open(dest, "wb") as f:
                f.write(data)
            print("%-11s %d bytes" % (name, len(data)), flush=True)
        for item in items:
            name, rel, w, h, kind, target, scene = item
            if args.preview:
                os.makedirs(args.preview, exist_ok=True)
                if kind == "gif":
                    for i in range(len(GIF_DELAYS)):
                        c = Canvas(w, h, base="#d4d0c8")
                        scene(c, i)
                        c.render(os.path.join(args.preview, "%s_%d.png" % (name, i)))
                    continue
                c = Canvas(256, 256, alpha=True) if kind == "ico" else \
                    Canvas(w, h, alpha=(kind == "png-rgba"))
                scene(c)
                c.render(os.path.join(args.preview, name + ".png"))
                continue

            def log(msg, name=name):
                print("%-11s %s" % (name, msg), flush=True)
            data = build(item, tmp, log)
            if len(data) != target:
                raise SystemExit("%s: %d bytes, want %d" % (name, len(data), target))
            dest = os.path.join(args.out, rel)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            with open(dest, "wb") as f:
                f.write(data)
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
