"""Byte-exact encoders: JPEG (baseline or progressive, padded with a COM segment), PNG
(padded with a tEXt chunk), GIF89a (own LZW writer, padded with a comment extension) and
the ICO of the tray icon."""

import struct
import subprocess
import zlib

from draw import CONVERT, ENV

PAD_TEXT = b"Zorvan audio studio - made from nothing but shapes and waves. "


def _filler(count):
    return (PAD_TEXT * (count // len(PAD_TEXT) + 1))[:count]


def run(args, data=None):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True,
                          env=ENV).stdout


# ---- JPEG --------------------------------------------------------------------------------

def encode_jpeg(master, quality, sampling, progressive):
    return run([CONVERT, "-limit", "thread", "1", master, "-strip", "-quality", str(quality),
                "-sampling-factor", sampling, "-interlace",
                "Plane" if progressive else "None", "-define", "jpeg:optimize-coding=true",
                "-define", "jpeg:dct-method=islow", "jpeg:-"])


def pad_jpeg(data, target):
    """Insert COM segments right after the JFIF APP0 segment so the file is target bytes."""
    if data[:4] != b"\xff\xd8\xff\xe0" or data[6:11] != b"JFIF\x00":
        raise ValueError("not a JFIF file")
    at = 4 + struct.unpack(">H", data[4:6])[0]
    pad = target - len(data)
    if pad < 4:
        raise ValueError("no room for a comment: %d" % pad)
    segs = []
    while pad > 0:
        # A segment is 4 bytes of marker and length plus up to 65533 bytes of text; never
        # leave a remainder too small for a segment of its own.
        take = min(pad, 65537)
        if 0 < pad - take < 4:
            take -= 4
        body = _filler(take - 4)
        segs.append(b"\xff\xfe" + struct.pack(">H", len(body) + 2) + body)
        pad -= take
    return data[:at] + b"".join(segs) + data[at:]


def fit_jpeg(render_master, target, progressive, log, slack=0.03,
             grains=(0, 1, 2, 3, 4.5, 6, 8, 11, 15, 20, 26, 34), qmin=30, qmax=95):
    """Find the lightest grain and then the highest quality whose JPEG lands just under
    target, then pad it to exactly target bytes."""
    for grain in grains:
        master = render_master(grain)
        heavy_at_min = True
        for sampling in ("1x1", "2x2"):
            cache = {}

            def size(q):
                if q not in cache:
                    cache[q] = encode_jpeg(master, q, sampling, progressive)
                return len(cache[q])

            if size(qmin) > target - 4:
                continue
            heavy_at_min = False
            lo, hi = qmin, qmax
            if size(hi) <= target - 4:
                lo = hi
            while hi - lo > 1:
                mid = (lo + hi) // 2
                if size(mid) <= target - 4:
                    lo = mid
                else:
                    hi = mid
            q = lo
            if sampling == "1x1" and q < 60:
                continue
            if size(q) >= target * (1 - slack):
                log("grain %s, %s, quality %d: %d bytes, pad %d" % (
                    grain, "4:4:4" if sampling == "1x1" else "4:2:0", q, size(q),
                    target - size(q)))
                return pad_jpeg(cache[q], target)
        if heavy_at_min and grain == grains[0]:
            raise ValueError("picture too detailed for %d bytes" % target)
    raise ValueError("could not reach %d bytes" % target)


# ---- PNG ---------------------------------------------------------------------------------

def png_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos = 8
    while pos < len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        ctype = data[pos + 4:pos + 8]
        yield ctype, data[pos + 8:pos + 8 + length], pos
        pos += 12 + length


def png_chunk(ctype, body):
    return struct.pack(">I", len(body)) + ctype + body + \
        struct.pack(">I", zlib.crc32(ctype + body) & 0xffffffff)


def pad_png(data, target):
    """Add a tEXt chunk before IEND so the file is target bytes."""
    pad = target - len(data)
    key = b"Comment\x00"
    if pad < 12 + len(key):
        raise ValueError("no room for a text chunk: %d" % pad)
    chunk = png_chunk(b"tEXt", key + _filler(pad - 12 - len(key)))
    iend = [p for t, _, p in png_chunks(data) if t == b"IEND"][0]
    return data[:iend] + chunk + data[iend:]


def fit_png(render_png, target, log, lo=0.0, hi=60.0, slack=0.02):
    """Binary search the weight knob so the PNG lands just under target, then pad it."""
    data = render_png(lo)
    if len(data) > target - 20:
        raise ValueError("PNG already too heavy: %d" % len(data))
    best = (lo, data)
    for _ in range(18):
        mid = round((lo + hi) / 2.0, 5)
        d = render_png(mid)
        if len(d) <= target - 20:
            lo, best = mid, (mid, d)
            if len(d) >= target * (1 - slack / 4):
                break
        else:
            hi = mid
    grain, data = best
    if len(data) < target * (1 - slack):
        raise ValueError("could not reach %d bytes (%d)" % (target, len(data)))
    log("knob %s: %d bytes, pad %d" % (grain, len(data), target - len(data)))
    return pad_png(data, target)


# ---- GIF ---------------------------------------------------------------------------------

def lzw_encode(indices, min_code_size):
    """GIF's variable-width LZW, emitting a clear code whenever the table fills."""
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xff)
            acc >>= 8
            nbits -= 8

    width = min_code_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = eoi + 1
    emit(clear, width)
    prefix = (indices[0],)
    for px in indices[1:]:
        cand = prefix + (px,)
        if cand in table:
            prefix = cand
            continue
        emit(table[prefix], width)
        if next_code < 4096:
            table[cand] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = {(i,): i for i in range(clear)}
            next_code = eoi + 1
            width = min_code_size + 1
        prefix = (px,)
    emit(table[prefix], width)
    emit(eoi, width)
    if nbits:
        out.append(acc & 0xff)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def gif_comment(pad):
    """A comment extension of exactly pad bytes (pad is 3 or at least 5)."""
    if pad == 3:
        return b"\x21\xfe\x00"
    if pad < 5:
        raise ValueError("a comment extension cannot be %d bytes" % pad)
    body = pad - 3  # the sum over sub-blocks of (1 + length), each 2..256
    out = bytearray(b"\x21\xfe")
    while body > 0:
        take = min(body, 256)
        if 0 < body - take < 2:
            take -= 2
        out.append(take - 1)
        out += _filler(take - 1)
        body -= take
    out.append(0)
    return bytes(out)


def encode_gif(width, height, palette, frames, delays, target):
    """An animated GIF89a: one global palette, looping forever, each frame a full picture
    with its own delay (centiseconds); padded with a comment to target bytes."""
    size_bits = max(1, (len(palette) - 1).bit_length())
    table = list(palette) + [(0, 0, 0)] * ((1 << size_bits) - len(palette))
    head = bytearray(b"GIF89a")
    head += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (size_bits - 1), 0, 0)
    for r, g, b in table:
        head += bytes((r, g, b))
    head += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    body = bytearray()
    for frame, delay in zip(frames, delays):
        body += b"\x21\xf9\x04" + bytes((0x04,)) + struct.pack("<H", delay) + b"\x00\x00"
        body += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        mcs = max(2, size_bits)
        body += bytes((mcs,)) + sub_blocks(lzw_encode(frame, mcs))
    data = bytes(head) + bytes(body)
    pad = target - len(data) - 1
    return data + gif_comment(pad) + b"\x3b"


# ---- ICO ---------------------------------------------------------------------------------

def encode_ico(rgba, size):
    """One size x size 32-bit image in BMP form: BITMAPINFOHEADER (height doubled), BGRA
    rows bottom-up, then the 1-bit AND mask (set where fully transparent)."""
    row_mask = ((size + 31) // 32) * 4
    pixels = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        bits = 0
        row = bytearray()
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            pixels += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
            if x % 8 == 7:
                row.append(bits)
                bits = 0
        mask += row + b"\x00" * (row_mask - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                       len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + bytes(pixels) + bytes(mask)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image
