#!/usr/bin/env bash
# Resident size of the soundboard after start, and after playing all ninety clips (the clips
# are handed to the audio library in place, never copied).
#   bench/app/memory.sh [build-dir]
set -euo pipefail
build=${1:-build}
num=74
while [ -e /tmp/.X$num-lock ]; do num=$((num + 1)); done
Xvfb :$num -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
dir=$(mktemp -d)
trap 'kill $prog $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
export DISPLAY=:$num
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
cp "$build/soundboard" "$dir/soundboard"
"$dir/soundboard" >/dev/null 2>&1 &
prog=$!
xdotool search --sync --onlyvisible --name "YY主持" >/dev/null
sleep 1
rss() { awk '/VmRSS/ {print $2}' /proc/$prog/status; }
before=$(rss)
"$build/bench/click_all_clips"
sleep 1
after=$(rss)
echo "resident after start ${before} kB, after all 90 clips ${after} kB, growth $((after - before)) kB"
