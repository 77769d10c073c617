#!/usr/bin/env bash
# Runs the audio library benchmarks and prints figures, on private sound servers.
#   bench/audiolib/run_benchmarks.sh [build-dir] [pulseaudio|pipewire|both] [plays]
# The idle cost of the whole program is measured by idle_cpu.sh beside this.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
servers=${2:-both}
plays=${3:-500}
[ "$servers" = both ] && servers="pulseaudio pipewire"
cmake --build "$build" --target audiolib_decode_bench audiolib_mix_bench audiolib_playback_bench \
    audiolib_resample_bench -j2 >/dev/null
bin=$build/bench/audiolib
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 30 s of 44.1 kHz stereo: pink noise under a tone, more like programme material than a sine.
sox -q -n -r 44100 -c 2 -b 16 "$work/music.wav" synth 30 pinknoise vol 0.3 synth 30 sine mix 440
lame --quiet -m j -b 128 "$work/music.wav" "$work/music.mp3"
# A 10 kHz sine at 44.1 kHz, to hear what a server's own rate conversion makes of it.
sox -q -n -r 44100 -c 2 -e floating-point -b 32 -t raw "$work/sine44.raw" synth 4 sine 10000 vol 0.5
sox -q -n -r 48000 -c 2 -e floating-point -b 32 -t raw "$work/sine48.raw" synth 10 sine 10000 vol 0.5
sox -q -n -r 44100 -c 2 -e floating-point -b 32 -t raw "$work/long44.raw" synth 10 sine 10000 vol 0.5

echo "== Stream creation + first decoded block"
"$bin/audiolib_decode_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo
echo "== Mixing one playing stream, against mpg123 -s on the same file"
# Both on one processor: moved between processors mid-run, either side read up to 1.4x its
# steady cost here, in some runs and not others.
taskset -c "$(($(nproc) - 1))" "$bin/audiolib_mix_bench" "$work/music.mp3" 5

echo
echo "== Rate conversion in the library: libsoxr and libsamplerate"
"$bin/audiolib_resample_bench"

for server in $servers; do
    (
        source "$root/bench/audiolib/sound_server.sh" "$server"
        echo
        echo "######## sound server: $server"
        echo
        echo "== Rate conversion by the server, 44.1 kHz stream into the 48 kHz sink"
        parec -d test_sink_b.monitor --raw --format=float32le --rate=48000 --channels=2 \
            --latency-msec=20 >"$work/rec.raw" &
        rec=$!
        sleep 1
        pacat -d test_sink_b --raw --format=float32le --rate=44100 --channels=2 "$work/sine44.raw"
        sleep 0.5
        kill $rec
        wait $rec 2>/dev/null || true
        printf "  10 kHz sine: "
        "$bin/audiolib_resample_bench" analyse "$work/rec.raw" 48000 10000
        echo
        # Server CPU for 10 s of a stream at the sink's rate and at 44.1 kHz.
        parec -d test_sink_b.monitor --raw --latency-msec=20 >/dev/null &
        rec=$!
        for file in sine48:48000 long44:44100; do
            name=${file%%:*} rate=${file##*:}
            pacat -d test_sink_b --raw --format=float32le --rate="$rate" --channels=2 \
                "$work/$name.raw" &
            player=$!
            sleep 1
            ms=$(perf stat -x, -e task-clock -p "$(echo $server_pids | tr ' ' ',')" -- sleep 8 \
                2>&1 >/dev/null | awk -F, '/task-clock/ {print $1}')
            wait $player
            printf "  server CPU, one %5d Hz stream into the 48 kHz sink: %6.3f %% of one core\n" \
                "$rate" "$(awk -v ms="$ms" 'BEGIN {print ms / 80}')"
        done
        kill $rec

        echo
        echo "== Playback"
        # A listener on the sink keeps it running at a sound card's pace.
        parec -d test_sink_b.monitor --latency-msec=10 >/dev/null &
        listener=$!
        "$bin/audiolib_playback_bench" "$work/music.mp3" "Test Sink B" 10 "$plays"
        if [ "$server" = pipewire ]; then
            echo
            echo "== Latency again, recorded by pw-record at a 64-frame node latency (the pulse"
            echo "   server grants its own recording clients no less than 256 frames)"
            SB_BENCH_MONITOR_COMMAND="exec stdbuf -o0 pw-record --target %s \
                -P '{ stream.capture.sink=true }' --latency 64 --rate 48000 --channels 1 \
                --format f32 - 2>/dev/null" \
                "$bin/audiolib_playback_bench" "$work/music.mp3" "Test Sink B" 2 "$plays" |
                grep "arrival"
        fi
        kill $listener

        echo
        echo "== The first play after the sink has suspended for being idle"
        if [ "$server" = pulseaudio ]; then
            pactl load-module module-suspend-on-idle timeout=1 >/dev/null
            gap=2500
        else
            # WirePlumber suspends a node idle for 5 s.
            gap=7000
        fi
        "$bin/audiolib_playback_bench" "$work/music.mp3" "Test Sink B" 10 20 "$gap" |
            grep -v "^output\|^clip\|^$"
        pactl list sinks | grep -E "^\s*(Name|State):" | paste - - | sed 's/^/  /'
    )
done
