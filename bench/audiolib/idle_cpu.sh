#!/usr/bin/env bash
# The idle cost of the whole program on a sound server, side by side in one run with a
# minimal Qt program that runs a 10 ms precise timer (bench/audiolib/minimal_qt_timer.cpp):
# CPU of each, wake-ups per second of the audio library's server thread, and the server's
# CPU with no client against while the program idles. Starts its own X server and sound
# server. The CPU figures are a few milliseconds a second, where a virtual machine's stolen
# time lands on whoever happens to run: they are taken over several rounds, both programs
# measured at the same time in each, and the medians reported.
#   bench/audiolib/idle_cpu.sh [build-dir] [seconds per round] [pulseaudio|pipewire] [rounds]
# X display: $SB_BENCH_DISPLAY (default 122).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-20}
rounds=${4:-5}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sound_server.sh" "${3:-pulseaudio}"
display=${SB_BENCH_DISPLAY:-122}
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
prog= minimal=
dir=$(mktemp -d)
cleanup() {
    kill $prog $minimal 2>/dev/null || true
    kill $xvfb 2>/dev/null || true
    rm -rf "$dir"
    stop_sound_server
}
trap cleanup EXIT
export DISPLAY=:$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# CPU of processes over a while, in ms: perf stat's task-clock, which counts every thread,
# the short-lived ones too.
cpu_ms() { # seconds pid...
    local secs=$1
    shift
    perf stat -x, -e task-clock -p "$(echo "$@" | tr ' ' ',')" -- sleep "$secs" 2>&1 >/dev/null |
        awk -F, '/task-clock/ {print ($1 ~ /^[0-9.]+$/) ? $1 : 0}'
}
# Context switches of the named thread of a process.
switches() {
    local t
    for t in /proc/$1/task/*; do
        if [ "$(cat "$t/comm")" = "$2" ]; then
            awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status"
            return
        fi
    done
    echo 0
}

echo "sound server: $server_kind; $seconds s per measurement"
server_alone=$(cpu_ms "$seconds" $server_pids)

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$dir/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
cp "$build/soundboard" "$dir/"
"$dir/soundboard" 2>"$dir/stderr.txt" &
prog=$!
"$build/bench/minimal_qt_timer" &
minimal=$!
xdotool search --sync --onlyvisible --name "YY主持" >/dev/null
sleep 3
a0=$(switches $prog audio-server)
for round in $(seq "$rounds"); do
    cpu_ms "$seconds" $prog >"$dir/prog" &
    w1=$!
    cpu_ms "$seconds" $minimal >"$dir/minimal" &
    w2=$!
    cpu_ms "$seconds" $server_pids >"$dir/server" &
    wait $w1 $! $w2
    echo "$(cat "$dir/prog") $(cat "$dir/minimal") $(cat "$dir/server")" >>"$dir/rounds"
done
a1=$(switches $prog audio-server)
median_of_lines() {
    sort -g | awk '{v[NR] = $1} END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
median() { # column
    cut -d' ' -f"$1" "$dir/rounds" | median_of_lines
}
range() { # column
    cut -d' ' -f"$1" "$dir/rounds" | sort -g | awk -v w="$seconds" 'NR == 1 {lo = $1} {hi = $1}
        END { printf "%.3f to %.3f", 100 * lo / (w * 1000), 100 * hi / (w * 1000) }'
}
ratios=$(awk '$2 > 0 {print $1 / $2}' "$dir/rounds" | median_of_lines)
awk -v p="$(median 1)" -v m="$(median 2)" -v r="$ratios" -v a=$((a1 - a0)) \
    -v s="$(median 3)" -v alone="$server_alone" -v secs="$seconds" -v n="$rounds" \
    -v pr="$(range 1)" -v mr="$(range 2)" 'BEGIN {
    wall = secs * 1000
    printf "  medians of %d rounds of %d s\n", n, secs
    printf "  program, idle                     %7.3f %% of one core (rounds %s)\n", 100 * p / wall, pr
    printf "  minimal Qt program, 10 ms timer   %7.3f %% of one core (rounds %s)\n", 100 * m / wall, mr
    printf "  ratio program / minimal           %7.2f (median of the rounds\x27 ratios; goal <= 1.2)\n", r
    printf "  audio library server thread       %7.1f wake-ups/s (goal 0)\n", a / (secs * n)
    printf "  sound server, no client           %7.3f %% of one core\n", 100 * alone / wall
    printf "  sound server, program idle        %7.3f %% of one core\n", 100 * s / wall
}'
if [ "$server_kind" = pulseaudio ]; then
    # Desktops load suspend-on-idle; the test server does not, so a paused stream's latency
    # keeps the null sink ticking there.
    pactl load-module module-suspend-on-idle timeout=1 >/dev/null
    sleep 3
    awk -v s="$(cpu_ms "$seconds" $server_pids)" -v secs="$seconds" 'BEGIN {
        printf "  sound server with suspend-on-idle %7.3f %% of one core, program idle\n", s / secs / 10 }'
fi
if grep -q . "$dir/stderr.txt"; then
    echo "program stderr:"
    cat "$dir/stderr.txt"
fi
