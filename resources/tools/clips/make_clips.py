#!/usr/bin/env python3
"""Makes every clip of the soundboard from nothing: synthesis, speech, mastering, encoding
with lame, then frame layout and tags so each block matches catalogue.tsv to the byte.

    make_clips.py [-j JOBS] [--out DIR] [--wav DIR] [BUTTON ...]

Deterministic: the same tools write the same bytes on every run (seeded random sources,
sox in repeatable mode without dither, lame without its info tag).
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import wave
from array import array
from multiprocessing import Pool

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import dsp  # noqa: E402
import mpeg  # noqa: E402
import sounds  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
STUDIO = 'Zorvan音频工作室'
LUFS = -16.0
CEILING_DB = -1.0
# lame's encoder delay plus the decoder's: the first decoded sample of the input comes this
# many samples into the output.
CODEC_DELAY = 576 + 529


class Clip:
    def __init__(self, cols):
        self.button = int(cols['button'])
        self.caption = cols['caption']
        self.bytes = int(cols['bytes'])
        self.block = int(cols['block'])
        v, rate = cols['format'].split('/')
        self.version = v.replace('MPEG-', '')
        self.rate = int(rate)
        self.mode = cols['mode']
        self.vbr = cols['bitrate'].startswith('VBR')
        if self.vbr:
            lo, hi = cols['bitrate'][4:].split('-')
            self.vbr_range = (int(lo), int(hi))
            self.bitrate = None
        else:
            self.bitrate = int(cols['bitrate'])
        # ID3v2: "2.3:2446" is a tag of exactly that size, "2.3~2048" one of about that size
        # whose padding takes up what the frames leave of the block.
        self.id3v2 = None
        self.id3v2_fixed = False
        if cols['id3v2'] != '-':
            self.id3v2_fixed = ':' in cols['id3v2']
            ver, size = cols['id3v2'].replace('~', ':').split(':')
            self.id3v2 = (ver, int(size))
        self.zero_run = int(cols['zero_run'])
        self.xing = None if cols['xing'] == '-' else cols['xing']
        self.id3v1 = cols['id3v1'] == '1'
        self.cut = cols['cut_last'] == '1'
        self.seconds = float(cols['seconds'])

    @property
    def spf(self):
        return 1152 if self.version == '1' else 576

    @property
    def audio_bytes(self):
        return (self.bytes - (self.id3v2[1] if self.id3v2 else 0) - self.zero_run
                - (128 if self.id3v1 else 0))

    @property
    def channels(self):
        return 1 if self.mode == 'mono' else 2


def read_catalogue(path=os.path.join(HERE, 'catalogue.tsv')):
    lines = [l.rstrip('\n') for l in open(path, encoding='utf-8') if l.strip()]
    head = lines[0].split('\t')
    return [Clip(dict(zip(head, l.split('\t')))) for l in lines[1:]]


# --- mastering -----------------------------------------------------------------------------

def master(ctx, x, clip, n):
    """Channel layout, length, DC removal, loudness, peak cap and fades."""
    if clip.channels == 1:
        chans = [dsp.to_mono(x)]
    elif isinstance(x, tuple):
        chans = list(x)
    else:
        chans = [x, dsp.array('f', x)]
    # A button must sound at once: drop silence before the first sound.
    first = min(_first_sound(c) for c in chans)
    lead = first - int(0.002 * ctx.sr)
    if lead > 0:
        chans = [c[lead:] for c in chans]
    chans = [dsp.fit(c, n) for c in chans]
    # DC and subsonic rumble out
    y = dsp.sox(ctx, tuple(chans) if len(chans) == 2 else chans[0], ['highpass', '-1', '18'])
    chans = dsp.channels(y)
    lufs = dsp.loudness(ctx, chans)
    g = dsp.db(LUFS - lufs)
    chans = [dsp.gain(c, g) for c in chans]
    ceiling = dsp.db(CEILING_DB - 0.3)
    pk = max(dsp.peak(c) for c in chans)
    if pk > ceiling:
        # Transients above the ceiling are limited, by 6 dB at most so that strikes and
        # shots keep their punch; anything beyond that lowers the whole clip instead.
        over = pk / ceiling
        if over > dsp.db(6):
            chans = [dsp.gain(c, dsp.db(6) / over) for c in chans]
        chans = dsp.limit(ctx, chans, ceiling)
    fout = min(0.03, n / ctx.sr * 0.05)
    chans = [dsp.fade(c, ctx.sr, 0.003, fout) for c in chans]
    pk = max(dsp.peak(c) for c in chans)
    if pk > ceiling:
        chans = [dsp.gain(c, ceiling / pk) for c in chans]
    return chans


def _first_sound(a, rel=0.003):
    thresh = dsp.peak(a) * rel
    for i, v in enumerate(a):
        if v > thresh or -v > thresh:
            return i
    return len(a)


def write_wav(path, chans, sr):
    n = len(chans[0])
    pcm = array('h', bytes(2 * n * len(chans)))
    for c, a in enumerate(chans):
        pcm[c::len(chans)] = array('h', (int(round(max(-1.0, min(1.0, v)) * 32767)) for v in a))
    with wave.open(path, 'wb') as w:
        w.setnchannels(len(chans))
        w.setsampwidth(2)
        w.setframerate(sr)
        w.writeframes(pcm.tobytes())


def lame(wav, mp3, clip, kind, value):
    cmd = ['lame', '--silent', '-t', '--noreplaygain', '-q', '2',
           '--resample', '%g' % (clip.rate / 1000.0),
           '-m', {'mono': 'm', 'stereo': 's', 'joint': 'j'}[clip.mode]]
    if kind == 'V':
        cmd += ['-V', str(value), '-b', '8' if clip.version != '1' else '32',
                '-B', '64' if clip.version == '2.5' else '160' if clip.version == '2' else '320']
    else:
        cmd += ['--cbr', '-b', str(value)]
    subprocess.run(cmd + [wav, mp3], check=True)
    return open(mp3, 'rb').read()


# --- the block -----------------------------------------------------------------------------

def plan_frames(clip):
    """How many whole audio frames the block will hold (an estimate for CBR)."""
    if clip.vbr:
        return int(round(clip.seconds * clip.rate / clip.spf))
    coef = 144 if clip.version == '1' else 72
    avg = coef * clip.bitrate * 1000.0 / clip.rate
    frames = clip.audio_bytes / avg
    if clip.cut:
        frames -= 0.6
    if clip.xing:
        frames -= 1
    return int(frames)


def tags(clip, v2_size):
    title = clip.caption
    v2 = b''
    if clip.id3v2:
        ver, size = clip.id3v2[0], v2_size
        fields = [('TIT2', title), ('TPE1', STUDIO), ('TALB', '直播音效'),
                  ('TCON', 'Sound Clip'), ('COMM', '%s出品' % STUDIO)]
        v2 = mpeg.id3v2(ver, size, fields)
    v1 = b''
    if clip.id3v1:
        v1 = mpeg.id3v1('SFX %02d' % clip.button, 'Zorvan Studio', 'Live Sound Effects', '2013',
                        'zorvan', 12)
    return v2, v1


def build_audio(clip, frames):
    """Lays lame's frames out to the audio byte count of the clip: exactly where a cut-short
    last frame or a padded ID3v2 tag leaves room, else as close as whole frames allow.
    None when the frames do not fit the reservoir at this bitrate."""
    target = clip.audio_bytes
    table = mpeg.bitrate_table(clip.version)
    xing_header = None
    first = frames[0].header
    if clip.xing:
        if clip.vbr:
            idx = max(table.index(clip.vbr_range[0]), mpeg.smallest_bitrate_for(
                clip.version, clip.rate, clip.mode, 4 + first.side_info_size + 120))
        else:
            idx = table.index(clip.bitrate)
        xing_header = mpeg.make_header(clip.version, clip.rate, clip.mode, idx)
    cut_bytes = 0
    if clip.vbr:
        lo, hi = (table.index(b) for b in clip.vbr_range)
        n = plan_frames(clip)
        try:
            lay = mpeg.layout_vbr(frames[:n], target, lo, hi, xing_header,
                                  greedy=clip.version != '1')
        except ValueError:
            return None
    else:
        res = mpeg.layout_cbr(frames, target, table.index(clip.bitrate), xing_header, clip.cut)
        if res is None:
            return None
        lay, cut_bytes = res
    audio = bytearray(lay.render())
    sizes = lay.sizes()
    if xing_header is not None:
        xs = xing_header.size()
        toc = mpeg.xing_toc(sizes, xs)
        tag = b'Xing' if clip.vbr else b'Info'
        audio[:xs] = mpeg.xing_frame(xing_header, tag, len(sizes), len(audio), toc)
    if cut_bytes:
        audio = audio[:len(audio) - sizes[-1] + cut_bytes]
    return bytes(audio), len(sizes) - (1 if cut_bytes else 0)


def encodings(clip):
    """lame settings to try in turn: the clip's own bitrate first; lower ones leave the
    reservoir more room when the padding the length needs does not fit."""
    if clip.vbr:
        q = 2 if clip.version == '1' else 4
        return [('V', v) for v in range(q, 10)]
    table = mpeg.bitrate_table(clip.version)
    i = table.index(clip.bitrate)
    return [('b', table[j]) for j in range(i, max(0, i - 3), -1)]


def encode(clip, wav, tmp):
    """The clip's own bitrate, unless its frames cannot reach the length exactly and a
    slightly lower encoding (more room in the reservoir for the padding) can.
    Returns (miss, (audio, frames), kind, value)."""
    best = None
    for kind, value in encodings(clip):
        data = lame(wav, os.path.join(tmp, 'out.mp3'), clip, kind, value)
        res = build_audio(clip, mpeg.parse_frames(data))
        if res is None:
            continue
        miss = abs(len(res[0]) - clip.audio_bytes)
        if clip.id3v2 and not clip.id3v2_fixed:
            miss = 0 if miss < clip.id3v2[1] // 2 else miss
        if best is None or miss == 0:
            best = (miss, res, kind, value)
        if miss == 0:
            break
    if best is None:
        raise RuntimeError('clip %d: no encoding fits' % clip.block)
    return best


def decoded_peak(audio, tmp):
    """Peak of the stream as a decoder plays it (lame's own decoder, 16-bit)."""
    mp3 = os.path.join(tmp, 'check.mp3')
    out = os.path.join(tmp, 'check.wav')
    with open(mp3, 'wb') as f:
        f.write(audio)
    subprocess.run(['lame', '--silent', '--decode', mp3, out], check=True)
    with wave.open(out) as w:
        pcm = array('h', w.readframes(w.getnframes()))
    return max(max(pcm), -min(pcm)) / 32768.0 if pcm else 0.0


def make_clip(clip, out_dir, wav_dir=None):
    tmp = tempfile.mkdtemp(prefix='clip%02d_' % clip.block)
    try:
        ctx = dsp.Ctx(clip.rate, random.Random(1000 + clip.block), tmp)
        frames_planned = plan_frames(clip)
        n = frames_planned * clip.spf - CODEC_DELAY - clip.spf // 2
        x = sounds.RECIPES[clip.block](ctx, n / clip.rate)
        chans = master(ctx, x, clip, n)
        tail = (12 + (frames_planned // 20)) * clip.spf
        chans = [dsp.fit(c, n + tail) for c in chans]
        wav = os.path.join(tmp, 'in.wav')
        # Sharp transients can overshoot once coded: if the decoded block comes near full
        # scale, turn the clip down a little and encode again.
        trim = 1.0
        for attempt in range(8):
            write_wav(wav, [dsp.gain(c, trim) for c in chans], clip.rate)
            best = encode(clip, wav, tmp)
            if decoded_peak(best[1][0], tmp) < dsp.db(-0.5):
                break
            trim *= dsp.db(-1.0)
        if wav_dir:
            shutil.copy(wav, os.path.join(wav_dir, 'clip_%02d.wav' % clip.block))
        _, res, kind, value = best
        audio, nframes = res
        v2_size = 0
        if clip.id3v2:
            v2_size = clip.id3v2[1]
            if not clip.id3v2_fixed:
                v2_size = clip.bytes - clip.zero_run - (128 if clip.id3v1 else 0) - len(audio)
        v2, v1 = tags(clip, v2_size)
        block = v2 + b'\0' * clip.zero_run + audio + v1
        path = os.path.join(out_dir, 'clip_%02d.mp3' % clip.block)
        with open(path, 'wb') as f:
            f.write(block)
        secs = nframes * clip.spf / clip.rate
        note = '%s%s' % (kind, value) + ('' if attempt == 0 else ', %d dB down' % attempt)
        return clip.block, secs, len(block) - clip.bytes, note
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def _job(args):
    try:
        return make_clip(*args)
    except Exception as e:  # report every failing clip, not just the first
        import traceback
        traceback.print_exc()
        return args[0].block, 0.0, None, 'FAILED: %s' % e


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('-j', '--jobs', type=int, default=2)
    ap.add_argument('--out', default=os.path.join(ROOT, 'resources', 'media', 'clips'))
    ap.add_argument('--wav', help='also keep the mastered input of each clip here')
    ap.add_argument('buttons', nargs='*', type=int)
    a = ap.parse_args()
    clips = [c for c in read_catalogue() if c.block == c.button]
    if a.buttons:
        clips = [c for c in clips if c.block in a.buttons]
    os.makedirs(a.out, exist_ok=True)
    if a.wav:
        os.makedirs(a.wav, exist_ok=True)
    jobs = [(c, a.out, a.wav) for c in sorted(clips, key=lambda c: -c.bytes)]
    if a.jobs > 1:
        with Pool(a.jobs) as pool:
            results = pool.map(_job, jobs, chunksize=1)
    else:
        results = [_job(j) for j in jobs]
    failed = 0
    for block, secs, miss, enc in sorted(results):
        if miss is None:
            failed += 1
            print('clip_%02d.mp3  %s' % (block, enc))
        else:
            print('clip_%02d.mp3  %6.2f s  %+d bytes  (lame %s)' % (block, secs, miss, enc))
    if failed:
        sys.exit('%d clips failed' % failed)


if __name__ == '__main__':
    main()
