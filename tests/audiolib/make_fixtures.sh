#!/usr/bin/env bash
# Makes the MP3 clips the audio library tests decode and play: one for each frame format and
# extra the clips of the program use (ID3 tags, zero runs, Xing/Info headers, a cut-short last
# frame). A 1 kHz sine at half scale unless said otherwise.
#   make_fixtures.sh <out-dir>
set -euo pipefail
out=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# tone <file> <rate> <channels> <seconds> [sox effects...]
tone() {
    local f=$1 rate=$2 ch=$3 secs=$4
    shift 4
    sox -q -n -r "$rate" -c "$ch" -b 16 "$f" synth "$secs" sine 1000 vol 0.5 "$@"
}
# mp3 <name> <rate> <channels> <seconds> <lame args...>
mp3() {
    local name=$1 rate=$2 ch=$3 secs=$4
    shift 4
    tone "$tmp/$name.wav" "$rate" "$ch" "$secs"
    lame --quiet "$@" "$tmp/$name.wav" "$tmp/$name.mp3"
}
# Big-endian 28-bit "syncsafe" size as four escaped bytes.
syncsafe() {
    local n=$1
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(((n >> 21) & 127)) $(((n >> 14) & 127)) \
        $(((n >> 7) & 127)) $((n & 127))
}
# id3v2 <version 3|4> <total bytes>: a tag with one title frame, padded with zeros.
id3v2() {
    local ver=$1 total=$2
    printf '%b' "ID3\\x0${ver}\\x00\\x00$(syncsafe $((total - 10)))"
    printf '%b' "TIT2$(syncsafe 5)\\x00\\x00\\x00Test"
    head -c $((total - 10 - 15)) /dev/zero
}
id3v1() {
    printf 'TAG%-30s%-30s%-30s%-4s%-30s\x0c' "Test title" "Test artist" "Test album" 2024 ""
}
zeros() { head -c "$1" /dev/zero; }

# Plain frames (-t: no Info header), one per frame format.
mp3 m1_44k_stereo_128 44100 2 1 -t -m s -b 128
mp3 m1_44k_stereo_320 44100 2 1 -t -m s -b 320
mp3 m1_44k_joint_192 44100 2 1 -t -m j -b 192
mp3 m2_22k_mono_80 22050 1 1 -t -m m -b 80
mp3 m2_16k_mono_32 16000 1 1 -t -m m -b 32
mp3 m2_24k_stereo_64 24000 2 1 -t -m s -b 64
mp3 m25_11k_mono_24 11025 1 1 -t -m m -b 24
# Info (CBR) and Xing (VBR) headers in the first frame.
mp3 m1_44k_joint_info 44100 2 1 -m j -b 128
mp3 m1_44k_vbr_xing 44100 2 1 -m j -V 4
mp3 m25_11k_vbr_xing 11025 1 1 -m m -V 6
for f in "$tmp"/*.mp3; do cp "$f" "$out/"; done

# Tags, zero runs and a cut-short last frame, as the program's clips have them.
{ id3v2 3 2446; cat "$tmp/m25_11k_mono_24.mp3"; id3v1; } >"$out/id3v23_m25_id3v1.mp3"
{ id3v2 4 1108; cat "$tmp/m1_44k_joint_info.mp3"; id3v1; } >"$out/id3v24_info_id3v1.mp3"
{ id3v2 3 4352; cat "$tmp/m25_11k_vbr_xing.mp3"; id3v1; } >"$out/id3v23_xing_id3v1.mp3"
{ zeros 626; cat "$tmp/m1_44k_joint_192.mp3"; } >"$out/zeros626_m1.mp3"
{ id3v2 3 4096; zeros 417; cat "$tmp/m1_44k_stereo_128.mp3"; id3v1; } >"$out/id3v23_zeros417_id3v1.mp3"
{ zeros 261; cat "$tmp/m2_22k_mono_80.mp3"; id3v1; } >"$out/zeros261_m2_id3v1.mp3"
{ cat "$tmp/m1_44k_stereo_128.mp3"; id3v1; } >"$out/m1_id3v1.mp3"
size=$(stat -c %s "$tmp/m1_44k_stereo_128.mp3")
head -c $((size - 150)) "$tmp/m1_44k_stereo_128.mp3" >"$out/truncated_m1.mp3"
size=$(stat -c %s "$tmp/m2_22k_mono_80.mp3")
{ head -c $((size - 70)) "$tmp/m2_22k_mono_80.mp3"; } >"$out/truncated_m2.mp3"

# For playback tests: a long tone, a short beep followed by silence, and a loud tone.
mp3 tone_3s 44100 2 3 -m j -b 128
cp "$tmp/tone_3s.mp3" "$out/"
sox -q -n -r 44100 -c 2 -b 16 "$tmp/tone_1500.wav" synth 3 sine 1500 vol 0.5
lame --quiet -m j -b 128 "$tmp/tone_1500.wav" "$out/tone_1500_3s.mp3"
sox -q -n -r 44100 -c 2 -b 16 "$tmp/beep.wav" synth 0.2 sine 1000 vol 0.5 pad 0 1.3
lame --quiet -m j -b 128 "$tmp/beep.wav" "$out/beep_then_silence.mp3"
sox -q -n -r 44100 -c 2 -b 16 "$tmp/loud.wav" synth 2 sine 1000 vol 0.8
lame --quiet -m j -b 192 "$tmp/loud.wav" "$out/loud_tone.mp3"
touch "$out/.stamp"
