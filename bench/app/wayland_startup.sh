#!/usr/bin/env bash
# Start-up to the first frame on a Wayland desktop: the soundboard as a native Wayland client of
# a headless weston beside the same program through weston's XWayland, runs alternating, with a
# private audio server (bench/app/wayland_first_frame.cpp says what is measured).
#   bench/app/wayland_startup.sh [build-dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-20}
source "$(dirname "$0")/servers.sh"
"$build/bench/wayland_first_frame" --runs "$runs" --phases "$build/bench/libstartup_phases.so" \
    "$build/soundboard"
