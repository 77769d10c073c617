#!/usr/bin/env bash
# Start-up time of the soundboard, and of its first start (no module file beside it yet),
# against a minimal Qt 6 window program, on a private X server and audio server.
#   bench/app/startup.sh [build-dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-20}
source "$(dirname "$0")/servers.sh"
mkdir -p "$state/board" "$state/first"
cp "$build/soundboard" "$state/board/soundboard"
cp "$build/soundboard" "$state/first/soundboard"
"$build/bench/startup_time" "$state/board/soundboard" "$state/first/soundboard" \
    "$build/bench/minimal_qt_window" "$runs"
