#!/usr/bin/env bash
# Start-up time: from process start to the window being shown (mapped), median of N runs,
# for the soundboard and for a minimal Qt 6 window program built the same way, side by side.
#   bench/app/startup.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
num=73
while [ -e /tmp/.X$num-lock ]; do num=$((num + 1)); done
Xvfb :$num -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
dir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
export DISPLAY=:$num
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
cp "$build/soundboard" "$dir/soundboard"
"$dir/soundboard" & p=$!; xdotool search --sync --onlyvisible --name "YY主持" >/dev/null; kill $p; wait $p 2>/dev/null || true

measure() {  # program, window name
    local times=()
    for _ in $(seq "$runs"); do
        local t0 t1
        t0=$(date +%s%N)
        "$1" >/dev/null 2>&1 &
        local pid=$!
        xdotool search --sync --onlyvisible --name "$2" >/dev/null
        t1=$(date +%s%N)
        kill $pid; wait $pid 2>/dev/null || true
        times+=($(( (t1 - t0) / 1000000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%d", (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}
sb=$(measure "$dir/soundboard" "YY主持")
mini=$(measure "$build/bench/minimal_qt_window" "minimal window")
echo "start to window shown, median of $runs: soundboard ${sb} ms, minimal Qt window ${mini} ms," \
     "ratio $(awk -v a="$sb" -v b="$mini" 'BEGIN {printf "%.2f", a/b}')"
