#!/usr/bin/env bash
# Runs the own-sound benchmarks and prints figures; the play latency on a private PulseAudio.
#   bench/own_sounds/run_benchmarks.sh [build-dir] [plays]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
plays=${2:-500}
cmake --build "$build" --target own_sounds_bench -j2 >/dev/null
bin=$build/bench/own_sounds/own_sounds_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Five minutes of 44.1 kHz stereo: pink noise under a tone.
sox -q -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 300 pinknoise vol 0.3 synth 300 sine mix 440
sox -q "$work/long.wav" "$work/long.flac"
# The same, 26 dB quieter, brought up by the gain.
sox -q "$work/long.wav" "$work/quiet.flac" vol 0.05
ffmpeg -v error -i "$work/long.wav" -c:a libopus -b:a 96k "$work/long.opus"

echo "== Import of a five-minute FLAC, beside ffmpeg's EBU R128 meter"
"$bin" import "$work/long.flac" 3
"$bin" import "$work/quiet.flac" 3
echo "-- the same FLAC brought to 0 LUFS: its peaks come near the ceiling, so its true peak is"
echo "   measured too (a second decode), as for sounds whose peaks stand far above their loudness"
"$bin" import "$work/long.flac" 3 0
echo
echo "== Memory after importing 90 five-minute sounds (Opus)"
"$bin" memory "$work/long.opus" 90
echo
(
    source "$root/bench/audiolib/sound_server.sh" pulseaudio
    echo "== Play sequence of an own sound, beside a built-in clip"
    parec -d test_sink_b.monitor --latency-msec=10 >/dev/null &
    listener=$!
    "$bin" play "Test Sink B" "$plays" "$work/long.opus" "$work/long.flac"
    kill $listener
)
