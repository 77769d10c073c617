"""MPEG audio Layer III frame handling: parsing lame's output, re-laying the frames to an exact
byte length (padding bits, per-frame bitrates for VBR, a cut-short last frame), Xing/Info
headers, ID3v2 and ID3v1 tags.

Layer III frames share a bit reservoir: a frame's main data may start up to 511 (MPEG-1) or
255 (MPEG-2/2.5) bytes before its own slot area. We pull every frame's main data out and lay it
back into frames of the sizes we want, recomputing main_data_begin, so the decoded audio stays
bit for bit what lame wrote.
"""

import struct

VERSION_BITS = {'1': 3, '2': 2, '2.5': 0}
VERSION_OF_BITS = {3: '1', 2: '2', 0: '2.5'}
RATES = {'1': [44100, 48000, 32000], '2': [22050, 24000, 16000], '2.5': [11025, 12000, 8000]}
BITRATES = {
    '1': [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    '2': [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
}
MODES = {'stereo': 0, 'joint': 1, 'dual': 2, 'mono': 3}
MODE_NAMES = {v: k for k, v in MODES.items()}


def bitrate_table(version):
    return BITRATES['1' if version == '1' else '2']


class Header:
    """The 32 header bits of one frame."""

    def __init__(self, word):
        self.word = word

    @classmethod
    def parse(cls, data, pos):
        if pos + 4 > len(data):
            return None
        w = struct.unpack('>I', data[pos:pos + 4])[0]
        if (w >> 21) & 0x7FF != 0x7FF:
            return None
        h = cls(w)
        if h.version_bits == 1 or h.layer_bits != 1 or h.bitrate_index in (0, 15) or h.rate_index == 3:
            return None
        return h

    version_bits = property(lambda s: (s.word >> 19) & 3)
    layer_bits = property(lambda s: (s.word >> 17) & 3)
    protected = property(lambda s: not (s.word >> 16) & 1)
    bitrate_index = property(lambda s: (s.word >> 12) & 15)
    rate_index = property(lambda s: (s.word >> 10) & 3)
    padding = property(lambda s: (s.word >> 9) & 1)
    mode_bits = property(lambda s: (s.word >> 6) & 3)

    @property
    def version(self):
        return VERSION_OF_BITS[self.version_bits]

    @property
    def rate(self):
        return RATES[self.version][self.rate_index]

    @property
    def bitrate(self):
        return bitrate_table(self.version)[self.bitrate_index]

    @property
    def mono(self):
        return self.mode_bits == 3

    @property
    def samples(self):
        return 1152 if self.version == '1' else 576

    @property
    def side_info_size(self):
        if self.version == '1':
            return 17 if self.mono else 32
        return 9 if self.mono else 17

    @property
    def max_back(self):
        return 511 if self.version == '1' else 255

    def size(self, bitrate_index=None, padding=None):
        br = bitrate_table(self.version)[self.bitrate_index if bitrate_index is None else bitrate_index]
        coef = 144 if self.version == '1' else 72
        pad = self.padding if padding is None else padding
        return coef * br * 1000 // self.rate + pad

    def with_fields(self, bitrate_index=None, padding=None):
        w = self.word
        if bitrate_index is not None:
            w = (w & ~(15 << 12)) | (bitrate_index << 12)
        if padding is not None:
            w = (w & ~(1 << 9)) | (padding << 9)
        return Header(w)

    def bytes(self):
        return struct.pack('>I', self.word)


def make_header(version, rate, mode, bitrate_index, padding=0):
    w = 0x7FF << 21
    w |= VERSION_BITS[version] << 19
    w |= 1 << 17          # Layer III
    w |= 1 << 16          # no CRC
    w |= bitrate_index << 12
    w |= RATES[version].index(rate) << 10
    w |= padding << 9
    w |= MODES[mode] << 6
    return Header(w)


class BitReader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def read(self, n):
        v = 0
        for _ in range(n):
            byte = self.data[self.pos >> 3]
            v = (v << 1) | ((byte >> (7 - (self.pos & 7))) & 1)
            self.pos += 1
        return v


def side_info_fields(h, side):
    """main_data_begin and the summed part2_3_length of all granules and channels."""
    r = BitReader(side)
    nch = 1 if h.mono else 2
    if h.version == '1':
        begin = r.read(9)
        r.read(5 if nch == 1 else 3)
        r.read(4 * nch)
        granules = 2
    else:
        begin = r.read(8)
        r.read(1 if nch == 1 else 2)
        granules = 1
    bits = 0
    for _ in range(granules):
        for _ in range(nch):
            bits += r.read(12)
            # big_values, global_gain, scalefac_compress, window switching and the rest
            r.read(9 + 8 + (4 if h.version == '1' else 9))
            r.read(1 + 22)
            r.read(3 if h.version == '1' else 2)
    return begin, bits


def set_main_data_begin(h, side, begin):
    side = bytearray(side)
    if h.version == '1':
        assert 0 <= begin <= 511
        side[0] = begin >> 1
        side[1] = (side[1] & 0x7F) | ((begin & 1) << 7)
    else:
        assert 0 <= begin <= 255
        side[0] = begin
    return bytes(side)


class Frame:
    """One audio frame as lame wrote it: header, side information and its own main data."""

    def __init__(self, header, side, main):
        self.header = header
        self.side = side
        self.main = main


def parse_frames(data):
    """Splits a bare Layer III stream (no tags, no CRC) into frames with their main data."""
    frames = []
    slots = bytearray()
    pos = 0
    while pos < len(data):
        h = Header.parse(data, pos)
        if h is None:
            raise ValueError('lost sync at byte %d' % pos)
        if h.protected:
            raise ValueError('CRC-protected frames are not handled')
        size = h.size()
        if pos + size > len(data):
            raise ValueError('truncated frame at byte %d' % pos)
        si = h.side_info_size
        side = bytes(data[pos + 4:pos + 4 + si])
        begin, bits = side_info_fields(h, side)
        start = len(slots) - begin
        if start < 0:
            raise ValueError('main data before the stream start')
        slots += data[pos + 4 + si:pos + size]
        length = (bits + 7) // 8
        main = bytes(slots[start:start + length])
        if start + length > len(slots):
            raise ValueError('main data runs past its frame')
        frames.append(Frame(h, side, main))
        pos += size
    return frames


def scan(data):
    """Positions and headers of the frames of a bare stream (for checks)."""
    out = []
    pos = 0
    while pos + 4 <= len(data):
        h = Header.parse(data, pos)
        if h is None:
            break
        out.append((pos, h))
        pos += h.size()
    return out


class Layout:
    """Chosen sizes for a run of frames: bitrate index and padding bit per frame."""

    def __init__(self, frames, brs, pads, xing_header=None):
        self.frames = frames
        self.brs = brs
        self.pads = pads
        self.xing_header = xing_header   # Header of a leading tag frame, or None

    def sizes(self):
        return [f.header.size(b, p) for f, b, p in zip(self.frames, self.brs, self.pads)]

    def total(self):
        t = sum(self.sizes())
        if self.xing_header is not None:
            t += self.xing_header.size()
        return t

    def feasible(self):
        return self.place() is not None

    def place(self, slack=None):
        """Main data start for every frame, packed as early as the reservoir allows; with a
        slack list, also the room left after each frame's data."""
        starts = []
        cap = 0          # end of slot space so far
        used = 0         # end of placed main data
        for f, b, p in zip(self.frames, self.brs, self.pads):
            h = f.header
            slot_start = cap
            cap += h.size(b, p) - 4 - h.side_info_size
            start = max(used, slot_start - h.max_back)
            if start + len(f.main) > cap:
                return None
            starts.append(slot_start - start)
            used = start + len(f.main)
            if slack is not None:
                slack.append(cap - used)
        return starts

    def render(self):
        begins = self.place()
        if begins is None:
            raise ValueError('frames do not fit')
        out = bytearray()
        if self.xing_header is not None:
            out += b'\0' * self.xing_header.size()   # filled in by the caller
        slots = bytearray()
        pieces = []
        for f, b, p, begin in zip(self.frames, self.brs, self.pads, begins):
            h = f.header.with_fields(b, p)
            slot_len = h.size() - 4 - h.side_info_size
            slot_start = len(slots)
            slots += b'\0' * slot_len
            s = slot_start - begin
            slots[s:s + len(f.main)] = f.main
            pieces.append((h, set_main_data_begin(h, f.side, begin), slot_start, slot_len))
        for h, side, s, n in pieces:
            out += h.bytes() + side + slots[s:s + n]
        return bytes(out)


def spread(count, n):
    """count indices out of range(n), spread evenly."""
    if count <= 0:
        return []
    return sorted({(i * n) // count + (n // count) // 2 for i in range(count)})


def layout_cbr(frames, target, bitrate_index, xing_header=None, cut=False):
    """CBR frames at bitrate_index from the start of `frames`, with padding bits chosen so the
    stream comes to `target` bytes, or as close to it as whole frames allow.

    With cut, the stream ends in one more frame cut short, which always makes the length
    exact. Returns (Layout, bytes kept of the cut frame or 0). None when no padding pattern
    fits the reservoir (the caller then encodes at a lower bitrate, leaving more room).
    """
    same = all(f.header.bitrate_index == bitrate_index for f in frames)
    lame_pads = [f.header.padding for f in frames] if same else None
    brs = [bitrate_index] * len(frames)
    base = frames[0].header.size(bitrate_index, 0)
    xsize = xing_header.size() if xing_header is not None else 0
    best = None
    for n in range(1, len(frames)):
        lo = xsize + n * base
        natural = sum(lame_pads[:n]) if same else None
        if cut:
            last = frames[n].header.size(bitrate_index, 0)
            c_lo = max(0, target - lo - (last - 1))
            c_hi = min(n, target - lo - 8)
            if c_lo > c_hi:
                continue
            want = natural if natural is not None else (c_lo + c_hi) // 2
            count = min(max(want, c_lo), c_hi)
            lay = _pads_for(frames[:n], brs[:n], lame_pads[:n] if same else None, count,
                            xing_header)
            if lay is None:
                continue
            full = Layout(frames[:n + 1], brs[:n + 1], lay.pads + [0], xing_header)
            if full.feasible():
                return full, target - lay.total()
            continue
        for count in (min(max(target - lo, 0), n),):
            total = lo + count
            miss = abs(total - target)
            if best is not None and miss >= best[0]:
                continue
            lay = _pads_for(frames[:n], brs[:n], lame_pads[:n] if same else None, count,
                            xing_header)
            if lay is not None:
                best = (miss, lay)
        if lo > target:
            break
    if cut or best is None:
        return None
    return best[1], 0


def _pads_for(frames, brs, base, count, xing_header):
    """Padding bits summing to count. From lame's own pattern (base), bits are added where
    spread evenly or taken away from the end, where the faded tail leaves the reservoir room;
    without one they are spread evenly."""
    n = len(frames)
    if base is None:
        pads = [0] * n
        for i in spread(count, n):
            pads[i] = 1
    else:
        pads = list(base)
        have = sum(pads)
        if count > have:
            free = [i for i, p in enumerate(pads) if not p]
            for j in spread(count - have, len(free)):
                pads[free[j]] = 1
        elif count < have:
            # Taking the padding byte from frame i shrinks the room after every frame from i
            # on by one, so walk back from the end and take one wherever all the frames after
            # still have room to spare.
            slack = []
            if Layout(frames, brs, pads, xing_header).place(slack) is None:
                return None
            need = have - count
            room = 1 << 30
            for i in range(n - 1, -1, -1):
                room = min(room, slack[i])
                if need and pads[i] and room >= 1:
                    pads[i] = 0
                    room -= 1
                    need -= 1
    lay = Layout(frames, brs, pads, xing_header)
    if sum(pads) != count or not lay.feasible():
        return None
    return lay


def layout_vbr(frames, target, min_index, max_index, xing_header=None, greedy=False):
    """Per-frame bitrates between min_index and max_index (at least lame's own choice) and
    padding so the stream is exactly `target` bytes. Bitrates step up evenly over the frames
    until the rest is small enough for padding bits; greedy fills each frame up to
    max_index before the next, so the top bitrate is reached even on a short stream."""
    n = len(frames)
    brs = [min(max(f.header.bitrate_index, min_index), max_index) for f in frames]
    for i, f in enumerate(frames):
        # Never below what lame needed for the frame.
        brs[i] = max(brs[i], f.header.bitrate_index)
    pads = [0] * n
    xsize = xing_header.size() if xing_header is not None else 0

    def total():
        return sum(f.header.size(b, 0) for f, b in zip(frames, brs)) + xsize

    lay = Layout(frames, brs, pads, xing_header)
    if not lay.feasible():
        raise ValueError('VBR frames do not fit')
    if total() > target:
        raise ValueError('VBR stream already longer (%d) than %d bytes' % (total(), target))
    order = list(range(n)) if greedy else spread(n, n)
    # Raise bitrates round-robin in an evenly spread order until padding can make up the rest.
    k = 0
    stuck = 0
    while target - total() > n:
        i = order[k % n]
        raised = False
        if brs[i] < max_index:
            step = frames[i].header.size(brs[i] + 1, 0) - frames[i].header.size(brs[i], 0)
            if total() + step <= target:
                brs[i] += 1
                raised = True
        if not raised or not greedy:
            k += 1
        stuck = 0 if raised else stuck + 1
        if stuck > n:
            raise ValueError('cannot reach %d bytes' % target)
    rest = target - total()
    for i in spread(rest, n):
        pads[i] = 1
    lay = Layout(frames, brs, pads, xing_header)
    assert lay.total() == target and lay.feasible()
    return lay


def xing_frame(header, tag, frame_count, stream_bytes, toc):
    """A frame carrying a Xing ('Xing' for VBR, 'Info' for CBR) header: frames, bytes, TOC."""
    size = header.size()
    body = bytearray(size)
    body[0:4] = header.bytes()
    off = 4 + header.side_info_size
    body[off:off + 4] = tag
    body[off + 4:off + 8] = struct.pack('>I', 0x7)   # frames, bytes, TOC
    body[off + 8:off + 12] = struct.pack('>I', frame_count)
    body[off + 12:off + 16] = struct.pack('>I', stream_bytes)
    body[off + 16:off + 116] = bytes(toc)
    assert off + 116 <= size
    return bytes(body)


def xing_toc(sizes, lead):
    """Seek table: for each percent of playing time, the byte position in 1/256 of the stream."""
    total = lead + sum(sizes)
    pos = [lead]
    for s in sizes:
        pos.append(pos[-1] + s)
    n = len(sizes)
    toc = []
    for pct in range(100):
        idx = min(n, (pct * n) // 100)
        toc.append(min(255, (pos[idx] * 256) // total))
    return toc


def smallest_bitrate_for(version, rate, mode, need):
    for i in range(1, 15):
        h = make_header(version, rate, mode, i)
        if h.size() >= need:
            return i
    raise ValueError('no frame is large enough')


# --- tags ---------------------------------------------------------------------------------

def _syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3v2(version, total_size, fields):
    """An ID3v2.3 or v2.4 tag of exactly total_size bytes (header included), zero padded.
    fields: list of (frame id, text)."""
    major = {'2.3': 3, '2.4': 4}[version]
    body = bytearray()
    for fid, text in fields:
        if fid == 'COMM':
            payload = b'\x01' + b'chi' + b'\xff\xfe\0\0' + b'\xff\xfe' + text.encode('utf-16-le')
            if major == 4:
                payload = b'\x03' + b'chi' + b'\0' + text.encode('utf-8')
        elif major == 4:
            payload = b'\x03' + text.encode('utf-8')
        else:
            payload = b'\x01' + b'\xff\xfe' + text.encode('utf-16-le')
        size = _syncsafe(len(payload)) if major == 4 else struct.pack('>I', len(payload))
        body += fid.encode('ascii') + size + b'\0\0' + payload
    pad = total_size - 10 - len(body)
    if pad < 0:
        raise ValueError('ID3v2 frames need %d bytes, tag is %d' % (len(body) + 10, total_size))
    body += b'\0' * pad
    return b'ID3' + bytes([major, 0, 0]) + _syncsafe(len(body)) + bytes(body)


def id3v1(title, artist, album, year, comment, genre):
    def field(s, n):
        b = s.encode('latin-1')[:n]
        return b + b'\0' * (n - len(b))
    return (b'TAG' + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4)
            + field(comment, 30) + bytes([genre]))
