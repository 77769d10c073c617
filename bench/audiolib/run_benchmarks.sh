#!/usr/bin/env bash
# Runs the audio library benchmarks against a private PulseAudio server and prints figures.
#   bench/audiolib/run_benchmarks.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target audiolib_decode_bench audiolib_mix_bench audiolib_playback_bench -j2 >/dev/null
work=$(mktemp -d)
listener=
cleanup() {
    [ -n "$listener" ] && kill "$listener" 2>/dev/null
    "$root/tests/fixtures/pulse.sh" stop "$work/pulse"
    rm -rf "$work"
}
trap cleanup EXIT

# 30 s of 44.1 kHz stereo: pink noise under a tone, more like programme material than a sine.
sox -q -n -r 44100 -c 2 -b 16 "$work/music.wav" synth 30 pinknoise vol 0.3 synth 30 sine mix 440
lame --quiet -m j -b 128 "$work/music.wav" "$work/music.mp3"

echo "== Stream creation + first decoded block (one 512-frame period at 44.1 kHz stereo)"
"$build/bench/audiolib/audiolib_decode_bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true

echo
echo "== Mixing one playing stream, against mpg123 -s on the same file"
"$build/bench/audiolib/audiolib_mix_bench" "$work/music.mp3" 5

"$root/tests/fixtures/pulse.sh" start "$work/pulse" >/dev/null
export PULSE_SERVER=unix:$work/pulse/native SDL_AUDIODRIVER=pulseaudio
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
# A listener on the sink keeps it running at a sound card's pace.
parec -d test_sink_b.monitor --latency-msec=10 >/dev/null &
listener=$!
echo
echo "== Playback"
"$build/bench/audiolib/audiolib_playback_bench" "$work/music.mp3" "Test Sink B" 10
