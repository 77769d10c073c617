#!/usr/bin/env bash
# Start-up time of the soundboard, and of its first start (no module file beside it yet),
# against a minimal Qt 6 window program and against the same program linked as one executable
# (no launcher, no window library to load), on a private X server and audio server.
#   bench/app/startup.sh [build-dir] [runs] [earlier-soundboard]
# With a third argument, that build of the soundboard (say, of an earlier commit; its window
# library, if it has one, beside it) is timed in the same run too, as "earlier". A second table
# splits each median into its phases (bench/app/startup_phases.cpp, preloaded into every run).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-20}
earlier=${3:+$(realpath "$3")}
source "$(dirname "$0")/servers.sh"
cases=()
place() {  # folder program: the program, and its window library when it has one
    mkdir -p "$1"
    cp "$2" "$1/soundboard"
    local library
    library="$(dirname "$2")/libsoundboard-window.so"
    if [ -e "$library" ]; then cp "$library" "$1/"; fi
}
add() {  # label program
    place "$state/$1" "$2"
    cases+=("$1=$state/$1/soundboard")
    place "$state/$1-first" "$2"
    cases+=(--first "$1, first start=$state/$1-first/soundboard")
}
add soundboard "$build/soundboard"
mkdir -p "$state/single"
cp "$build/bench/soundboard_single_file" "$state/single/soundboard"
cases+=("one executable=$state/single/soundboard")
[ -n "$earlier" ] && add earlier "$earlier"
"$build/bench/startup_time" --runs "$runs" --phases "$build/bench/libstartup_phases.so" \
    "$build/bench/minimal_qt_window" "${cases[@]}"
