"""Drawing helpers: a canvas that turns shapes into one ImageMagick command line.

Flat shapes go into MVG (-draw); anything shaded is drawn as a separate layer (a gradient
masked by its shape) and composited, because MVG gradients are unreliable in ImageMagick 6.
All numbers are formatted with fixed precision so that the command, and so the picture, is
the same on every run.
"""

import math
import subprocess

CONVERT = "/usr/bin/convert"
HEI = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
KAI = "/usr/share/fonts/truetype/arphic/ukai.ttc"
MING = "/usr/share/fonts/truetype/arphic/uming.ttc"
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MONO_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"

# One thread: ImageMagick's noise and some filters are only repeatable single-threaded.
ENV = {"MAGICK_THREAD_LIMIT": "1", "MAGICK_THROTTLE": "0", "LC_ALL": "C.UTF-8",
       "PATH": "/usr/bin:/bin"}


def n(v):
    """A coordinate as fixed-precision text."""
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pt(x, y):
    return "%s,%s" % (n(x), n(y))


def hexrgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgbhex(r, g, b):
    clamp = lambda v: max(0, min(255, int(round(v))))
    return "#%02x%02x%02x" % (clamp(r), clamp(g), clamp(b))


def mix(a, b, t):
    ra, rb = hexrgb(a), hexrgb(b)
    return rgbhex(*[ra[i] + (rb[i] - ra[i]) * t for i in range(3)])


def shade(c, f):
    """f > 0 lightens towards white, f < 0 darkens towards black."""
    return mix(c, "#ffffff", f) if f >= 0 else mix(c, "#000000", -f)


def quote(text):
    return "'" + text.replace("'", "\u2019") + "'"


# Shape outlines as MVG primitives, used both for flat fills and as layer masks.
def rect(x0, y0, x1, y1):
    return "rectangle %s %s" % (pt(x0, y0), pt(x1, y1))


def rrect(x0, y0, x1, y1, r):
    return "roundrectangle %s %s %s" % (pt(x0, y0), pt(x1, y1), pt(r, r))


def circle(cx, cy, r):
    return "circle %s %s" % (pt(cx, cy), pt(cx + r, cy))


def ellipse(cx, cy, rx, ry):
    return "ellipse %s %s 0,360" % (pt(cx, cy), pt(rx, ry))


def polygon(points):
    return "polygon " + " ".join(pt(x, y) for x, y in points)


def polyline(points):
    return "polyline " + " ".join(pt(x, y) for x, y in points)


def path(d):
    return "path '%s'" % d


def line(x0, y0, x1, y1):
    return "line %s %s" % (pt(x0, y0), pt(x1, y1))


def style(fill="none", stroke="none", width=1.0, opacity=None, cap=None, join=None):
    # An opacity applied to "none" would turn it into opaque black, so only real colours
    # get one.
    s = ["fill '%s'" % fill, "stroke '%s'" % stroke, "stroke-width %s" % n(width)]
    if opacity is not None:
        if fill != "none":
            s.append("fill-opacity %s" % n(opacity))
        if stroke != "none":
            s.append("stroke-opacity %s" % n(opacity))
    if cap:
        # ImageMagick 6 fails on round caps unless the joins are round too.
        join = join or "round"
        s.append("stroke-linecap %s" % cap)
    if join:
        s.append("stroke-linejoin %s" % join)
    return "\n".join(s)


class Mvg:
    """A list of MVG statements; shapes are added with their style."""

    def __init__(self):
        self.ops = []

    def add(self, shape, fill="none", stroke="none", width=1.0, opacity=None, cap=None,
            join=None):
        self.ops.append("push graphic-context\n%s\n%s\npop graphic-context" % (
            style(fill, stroke, width, opacity, cap, join), shape))
        return self

    def text(self, x, y, s, size, fill="#ffffff", font=HEI, anchor="start", stroke="none",
             width=0.0, opacity=None, kerning=None):
        st = style(fill, stroke, width, opacity)
        k = "\nkerning %s" % n(kerning) if kerning is not None else ""
        self.ops.append(
            "push graphic-context\n%s\nfont '%s'\nfont-size %s\ntext-anchor %s%s\n"
            "text %s %s\npop graphic-context" % (st, font, n(size), anchor, k, pt(x, y),
                                                 quote(s)))
        return self

    def raw(self, s):
        self.ops.append(s)
        return self

    def extend(self, other):
        self.ops.extend(other.ops)
        return self

    def __bool__(self):
        return bool(self.ops)

    def text_mvg(self):
        return "\n".join(self.ops)


def stops_args(w, h, stops, vertical=True):
    """ImageMagick arguments that make a w x h linear gradient through the given stops
    [(offset, colour), ...] from top to bottom (vertical) or left to right."""
    length = h if vertical else w
    across = w if vertical else h
    parts = []
    used = 0
    for i in range(len(stops) - 1):
        (o0, c0), (o1, c1) = stops[i], stops[i + 1]
        end = length if i == len(stops) - 2 else int(round(o1 * length))
        seg = max(1, end - used)
        used += seg
        if vertical:
            parts += ["-size", "%dx%d" % (across, seg), "gradient:%s-%s" % (c0, c1)]
        else:
            parts += ["(", "-size", "%dx%d" % (across, seg), "gradient:%s-%s" % (c1, c0),
                      "-rotate", "-90", ")"]
    if len(stops) > 2:
        parts.append("-append" if vertical else "+append")
    return ["("] + parts + [")"]


class Canvas:
    """An RGB picture built as one convert command."""

    def __init__(self, w, h, base="#000000", alpha=False):
        self.w, self.h = w, h
        self.alpha = alpha
        self.args = ["-size", "%dx%d" % (w, h), "xc:%s" % ("none" if alpha else base)]
        self.buf = Mvg()

    # Flat drawing straight onto the picture.
    def add(self, *a, **k):
        self.buf.add(*a, **k)
        return self

    def text(self, *a, **k):
        self.buf.text(*a, **k)
        return self

    def draw(self, mvg):
        self.buf.extend(mvg)
        return self

    def flush(self):
        if self.buf:
            self.args += ["-draw", self.buf.text_mvg()]
            self.buf = Mvg()

    def _full(self):
        return ["-size", "%dx%d" % (self.w, self.h), "xc:none"]

    def layer(self, mvg, blur=0.0, opacity=1.0, compose="over"):
        """Draw mvg on a layer of its own, blur it (glows, shadows) and composite it."""
        if not mvg:
            return self
        self.flush()
        a = ["("] + self._full() + ["-draw", mvg.text_mvg()]
        if blur:
            a += ["-channel", "RGBA", "-blur", "0x%s" % n(blur), "+channel"]
        if opacity < 1.0:
            a += ["-channel", "A", "-evaluate", "multiply", n(opacity), "+channel"]
        a += [")", "-compose", compose, "-composite"]
        self.args += a
        return self

    def gradient(self, shape, box, stops, vertical=True, opacity=1.0, blur=0.0):
        """Fill shape with a linear gradient laid over the box (x0, y0, x1, y1)."""
        self.flush()
        x0, y0, x1, y1 = [int(math.floor(v)) for v in box[:2]] + \
                         [int(math.ceil(v)) for v in box[2:]]
        w, h = max(1, x1 - x0), max(1, y1 - y0)
        mask = Mvg().add(shape, fill="#ffffff")
        a = ["("] + self._full() + stops_args(w, h, stops, vertical) + [
            "-geometry", "+%d+%d" % (x0, y0), "-compose", "over", "-composite",
            "+geometry", "("] + self._full() + ["-draw", mask.text_mvg()]
        if blur:
            a += ["-channel", "RGBA", "-blur", "0x%s" % n(blur), "+channel"]
        a += [")", "-compose", "DstIn", "-composite"]
        if opacity < 1.0:
            a += ["-channel", "A", "-evaluate", "multiply", n(opacity), "+channel"]
        a += [")", "-compose", "over", "-composite"]
        self.args += a
        return self

    def radial(self, cx, cy, r, inner, outer, opacity=1.0, shape=None):
        """A radial glow (inner colour at the centre fading to outer at radius r),
        optionally limited to a shape."""
        self.flush()
        d = int(round(2 * r))
        a = ["("] + self._full() + [
            "(", "-size", "%dx%d" % (d, d), "radial-gradient:%s-%s" % (inner, outer), ")",
            "-geometry", "+%d+%d" % (int(round(cx - r)), int(round(cy - r))),
            "-compose", "over", "-composite", "+geometry"]
        if shape:
            a += ["("] + self._full() + ["-draw", Mvg().add(shape, fill="#ffffff").text_mvg(),
                                         ")", "-compose", "DstIn", "-composite"]
        if opacity < 1.0:
            a += ["-channel", "A", "-evaluate", "multiply", n(opacity), "+channel"]
        a += [")", "-compose", "over", "-composite"]
        self.args += a
        return self

    def background(self, stops, vertical=True):
        self.flush()
        self.args += stops_args(self.w, self.h, stops, vertical) + [
            "-compose", "over", "-composite"]
        return self

    def inset(self, sub, points):
        """Composite another canvas, warped so its corners land on the given points
        [(src x, src y, dst x, dst y), ...] (a perspective view)."""
        self.flush()
        sub.flush()
        cp = " ".join("%s,%s %s,%s" % (n(a), n(b), n(x), n(y)) for a, b, x, y in points)
        self.args += ["("] + sub.args + [
            "-virtual-pixel", "transparent",
            "-define", "distort:viewport=%dx%d+0+0" % (self.w, self.h),
            "-distort", "Perspective", cp, "+define", "distort:viewport", ")",
            "-compose", "over", "-composite"]
        return self

    def grain(self, amount, seed):
        """Monochrome film grain, for texture and to set how much the picture weighs."""
        if amount <= 0:
            return self
        self.flush()
        self.args += ["(", "-size", "%dx%d" % (self.w, self.h), "xc:gray50", "-seed",
                      str(seed), "-attenuate", n(amount), "+noise", "Gaussian",
                      "-colorspace", "Gray", ")", "-compose", "overlay", "-composite"]
        return self

    def grain_within(self, amount, seed, shape):
        """Grain limited to a shape, for pictures on transparency."""
        if amount <= 0:
            return self
        self.flush()
        self.args += ["(", "-size", "%dx%d" % (self.w, self.h), "xc:gray50", "-seed",
                      str(seed), "-attenuate", n(amount), "+noise", "Gaussian",
                      "-colorspace", "Gray", "-colorspace", "sRGB", "-alpha", "set",
                      "("] + self._full() + [
                      "-draw", Mvg().add(shape, fill="#ffffff").text_mvg(), ")",
                      "-compose", "DstIn", "-composite", ")", "-compose", "overlay",
                      "-composite"]
        return self

    def command(self, out, extra=()):
        self.flush()
        return [CONVERT, "-limit", "thread", "1"] + self.args + list(extra) + [out]

    def render(self, out, extra=()):
        subprocess.run(self.command(out, extra), check=True, env=ENV)
        return out
