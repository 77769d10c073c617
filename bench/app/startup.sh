#!/usr/bin/env bash
# Start-up time of the soundboard against a minimal Qt 6 window program and against the same
# program linked as one executable (no launcher, no window library to load), on a private X
# server and audio server.
#   bench/app/startup.sh [build-dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
source "$(dirname "$0")/servers.sh"
# The program is the launcher and its window library beside it.
cp "$build/soundboard" "$build/libsoundboard-window.so" "$state/"
mkdir "$state/single"
cp "$build/bench/soundboard_single_file" "$state/single/soundboard"
"$build/bench/startup_time" "$state/soundboard" "$build/bench/minimal_qt_window" "$runs" \
    "$state/single/soundboard"
