#!/usr/bin/env bash
# The virtual microphone's latencies on private sound servers (PulseAudio, then PipeWire):
# play -> the call beside play -> the speakers' monitor, and the voice through the loopback
# beside the microphone's own monitor. "Test Sink A" stands in for the speakers, the monitor of
# "Test Sink B" for the microphone.
#   bench/audiolib/virtual_mic_latency.sh [build-dir] [pulseaudio|pipewire|both] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
servers=${2:-both}
runs=${3:-200}
[ "$servers" = both ] && servers="pulseaudio pipewire"
cmake --build "$build" --target audiolib_virtual_mic_bench -j2 >/dev/null
bin=$build/bench/audiolib/audiolib_virtual_mic_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -q -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine 1000 vol 0.8
lame --quiet -m j -b 192 "$work/tone.wav" "$work/tone.mp3"

for server in $servers; do
    (
        source "$root/bench/audiolib/sound_server.sh" "$server"
        echo
        echo "######## sound server: $server"
        pactl set-default-source test_sink_b.monitor
        "$bin" "$work/tone.mp3" "$runs" test_sink_a test_sink_b
        if [ "$server" = pipewire ]; then
            echo
            echo "== Again, recorded by pw-record at a 64-frame node latency"
            SB_BENCH_PW_RECORD=1 "$bin" "$work/tone.mp3" "$runs" test_sink_a test_sink_b
        fi
    )
done
