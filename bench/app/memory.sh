#!/usr/bin/env bash
# Resident size of the soundboard after start, and after playing all ninety clips (the clips
# are handed to the audio library in place, never copied), on a private X server and audio
# server.
#   bench/app/memory.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source "$(dirname "$0")/servers.sh"
# The program is one file.
cp "$build/soundboard" "$state/"
"$state/soundboard" >/dev/null 2>&1 &
prog=$!
xdotool search --sync --onlyvisible --name "YY主持" >/dev/null
sleep 1
# RssAnon is what the process allocated; RssFile counts pages of the program file read in,
# which is where the clips are read from in place.
rss() { awk -v k="$1:" '$1 == k {print $2}' /proc/$prog/status; }
total0=$(rss VmRSS) anon0=$(rss RssAnon) file0=$(rss RssFile)
"$build/bench/click_all_clips"
sleep 1
total1=$(rss VmRSS) anon1=$(rss RssAnon) file1=$(rss RssFile)
echo "resident after start ${total0} kB (anonymous ${anon0}, file ${file0})"
echo "after all 90 clips   ${total1} kB (anonymous ${anon1}, file ${file1})"
echo "growth $((total1 - total0)) kB: anonymous $((anon1 - anon0)) kB, file-backed $((file1 - file0)) kB"
