#!/usr/bin/env bash
# CPU of the whole program left idle with the 10 ms hotkey poll running, as % of one core.
#   bench/hotkeys/idle_cpu.sh [build-dir] [seconds] [recording|embedded]
# recording (default): the recording audio library stands in, so only the program's own work
# counts; embedded: the program's own audio library on the current audio server.
# Starts its own Xvfb.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
audio=${3:-recording}
num=74
while [ -e /tmp/.X$num-lock ]; do num=$((num + 1)); done
Xvfb :$num -screen 0 1024x768x24 -nolisten tcp +extension XInputExtension >/dev/null 2>&1 &
xvfb=$!
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
export DISPLAY=:$num
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
cp "$build/soundboard" "$dir/soundboard"
if [ "$audio" = recording ]; then
    cp "$build/tests/recording_audiolib/librecording_bass.so" "$dir/.bass.so"
fi
"$dir/soundboard" 2>"$dir/stderr.txt" &
pid=$!
xdotool search --sync --onlyvisible --name "YY主持" >/dev/null
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); w0=$(date +%s%N)
sleep "$seconds"
t1=$(ticks); w1=$(date +%s%N)
awk -v t=$((t1 - t0)) -v hz="$hz" -v w=$((w1 - w0)) 'BEGIN {
    cpu = t / hz; wall = w / 1e9
    printf "program idle for %.1f s: %.2f s CPU = %.3f %% of one core\n", wall, cpu, 100 * cpu / wall }'
