#!/usr/bin/env bash
# Start-up time of the soundboard, and of its first start (no module file beside it yet),
# against a minimal Qt 6 window program, on a private X server and audio server.
#   bench/app/startup.sh [build-dir] [runs] [earlier-soundboard]
# With a third argument, that build of the soundboard (say, of an earlier commit) is timed in
# the same run too, as "earlier".
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-20}
earlier=${3:+$(realpath "$3")}
source "$(dirname "$0")/servers.sh"
cases=()
add() {  # label program
    mkdir -p "$state/$1"
    cp "$2" "$state/$1/soundboard"
    cases+=("$1=$state/$1/soundboard")
    mkdir -p "$state/$1-first"
    cp "$2" "$state/$1-first/soundboard"
    cases+=(--first "$1, first start=$state/$1-first/soundboard")
}
add soundboard "$build/soundboard"
[ -n "$earlier" ] && add earlier "$earlier"
"$build/bench/startup_time" --runs "$runs" "$build/bench/minimal_qt_window" "${cases[@]}"
