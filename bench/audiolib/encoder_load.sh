#!/usr/bin/env bash
# F9 -> clip under load: the program (按钮54 on F9, at volume 1.0) beside the way a desktop
# does the same without it, xbindkeys binding F9 to paplay of the same clip as WAV at its
# default volume (that binding first stops the paplay it started before, as a new clip cuts
# off the one before in the program) and Pause to stopping it. Both play into the default sink
# ("Test Sink A") of a private sound server, whose monitor is recorded all along (1 ms
# fragments, timed on the steady clock); encoder_load_probe presses the keys with XTest and
# finds each press's clip in the recording. Per load and side:
#   heard         presses whose clip's opening came within 1 s (its first 130 ms, of which the
#                 first 30 ms may be missing)
#   key -> clip   p50/p95/p99/max, the press to the clip's first sample that is not zero (the
#                 clip opens with 6.6 ms of zeros: part of every figure, as in the other
#                 benchmarks), or for a clip that lost its start, to the first of it played;
#                 timed to within the sink's 1 ms render period
#   with gaps     heard clips with a run of >= 1 ms of exact zeros (both channels) inside,
#                 up to the next key, other than the clip's own silences; gap time: their sum
#   start lost    heard clips of which more than 1 ms of the start was never played
# The two take turns of 20 presses, 250-350 ms apart, a third of them after a Pause tap, so
# that some plays start from silence and the rest cut off the clip before (it plays 21.7 s).
# Only one of them runs during a turn: the program is started for its turn and ended after
# it, xbindkeys likewise, and each turn begins with a warm-up press that is not counted. Under
# each load both take their turns in the same load, in alternating order, with the same
# press pattern in each turn. Loads, started as a desktop starts them (same session, normal
# priority):
#   none
#   busy              two busy loops
#   encoder           ffmpeg encoding 720p30 test video with libx264 -preset veryfast
#   busy+memory+io    two busy loops, 2 GiB held, and dd writing 256 MiB with O_DIRECT over
#                     and over
#   bench/audiolib/encoder_load.sh [program or its build dir] [presses per side per load]
#                                  [pulseaudio|pipewire] [loads, e.g. "none encoder"]
# Defaults: build/, 200 presses (10 turns), pulseaudio, all four loads. The program runs from
# a copy in a temporary folder, so an older build is measured the same way for a before/after
# figure. X display: $SB_BENCH_DISPLAY (default 123). encoder_load_probe is built in
# $SB_BENCH_BUILD (default build/). $SB_BENCH_RESULTS: a file to keep every press's row in;
# $SB_BENCH_KEEP: a folder to keep every turn's recording in.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bench/audiolib
target=${1:-$root/build}
presses=${2:-200}
kind=${3:-pulseaudio}
loads=${4:-none busy encoder busy+memory+io}
loads=${loads//,/ }
display=${SB_BENCH_DISPLAY:-123}
tools=${SB_BENCH_BUILD:-$root/build}
per_turn=20
turns=$(((presses + per_turn - 1) / per_turn))

# ---- Tools -------------------------------------------------------------------------------
missing=()
need() { # command package
    command -v "$1" >/dev/null || missing+=("$2")
}
need Xvfb xvfb
need xdpyinfo x11-utils
need xdotool xdotool
need xbindkeys xbindkeys
need paplay pulseaudio-utils
need pactl pulseaudio-utils
need mpg123 mpg123
need sox sox
need cmake cmake
[[ " $loads " == *" encoder "* ]] && need ffmpeg ffmpeg
if ((${#missing[@]})); then
    echo "missing tools; install them with:" >&2
    echo "  apt-get install --no-install-recommends $(printf '%s\n' "${missing[@]}" | sort -u | xargs)" >&2
    exit 1
fi
if [[ " $loads " == *" encoder "* ]] && ! ffmpeg -hide_banner -encoders 2>/dev/null | grep libx264 >/dev/null; then
    echo "this ffmpeg has no libx264 encoder" >&2
    exit 1
fi
for load in $loads; do
    case $load in none | busy | encoder | busy+memory+io) ;;
    *) echo "unknown load: $load (none, busy, encoder, busy+memory+io)" >&2; exit 2 ;;
    esac
done
if [ -d "$target" ]; then program=$target/soundboard; else program=$target; fi
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
[ -e "/tmp/.X$display-lock" ] && { echo "display :$display is taken (SB_BENCH_DISPLAY)" >&2; exit 1; }
cmake --build "$tools" --target encoder_load_probe -j"$(nproc)" >/dev/null
probe=$tools/bench/encoder_load_probe

prog= peer= stop_paplay=
load_pids=()

# ---- The program -------------------------------------------------------------------------
start_ours() {
    XDG_RUNTIME_DIR=$work/runtime "$work/ours/soundboard" >/dev/null 2>>"$work/ours.stderr" &
    prog=$!
    if ! timeout 60 xdotool search --sync --onlyvisible --name "YY主持" >/dev/null; then
        echo "the program did not come up:" >&2
        cat "$work/ours.stderr" >&2
        exit 1
    fi
    sleep 1
}
stop_ours() {
    [ -n "$prog" ] || return 0
    kill "$prog" 2>/dev/null || true
    wait "$prog" 2>/dev/null || true
    prog=
}

# ---- The peer ----------------------------------------------------------------------------
start_peer() {
    xbindkeys -n -f "$work/xbindkeysrc" >/dev/null 2>>"$work/peer.stderr" &
    peer=$!
    sleep 1
}
stop_peer() {
    [ -n "$peer" ] || return 0
    kill "$peer" 2>/dev/null || true
    wait "$peer" 2>/dev/null || true
    peer=
    sh -c "$stop_paplay" 2>/dev/null || true
}

# ---- Loads -------------------------------------------------------------------------------
busy_loops() {
    for _ in 1 2; do
        sh -c 'while :; do :; done' &
        load_pids+=($!)
    done
}
disk_writes() {
    local direct=oflag=direct
    dd if=/dev/zero of="$work/big" bs=1M count=1 $direct status=none 2>/dev/null || direct=conv=fsync
    sh -c 'trap "kill \$d 2>/dev/null; exit" TERM
        while :; do dd if=/dev/zero of="$1" bs=1M count=256 '"$direct"' status=none & d=$!; wait $d; done' \
        sh "$work/big" &
    load_pids+=($!)
}
start_load() {
    case $1 in
    none) ;;
    busy) busy_loops ;;
    encoder)
        ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30 \
            -c:v libx264 -preset veryfast -f null - &
        load_pids+=($!) ;;
    busy+memory+io)
        busy_loops
        "$probe" hold 2048 &
        load_pids+=($!)
        disk_writes ;;
    esac
    [ "$1" = none ] || sleep 3  # under way: the encoder's threads up, the memory touched
}
stop_load() {
    local p
    for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${load_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    load_pids=()
    rm -f "$work/big"
}

# ---- Servers, and whatever runs on them, stopped again on any exit -------------------------
source "$here/sound_server.sh" "$kind"
work=$(mktemp -d)
cleanup() {
    stop_ours
    stop_peer
    stop_load
    [ -f "$work/x/xvfb-$display.pid" ] && "$root/tests/fixtures/xvfb.sh" stop "$display" "$work/x"
    rm -rf "$work"
    stop_sound_server
}
trap cleanup EXIT
trap 'exit 130' INT TERM
"$root/tests/fixtures/xvfb.sh" start "$display" "$work/x" >/dev/null
export DISPLAY=:$display

# ---- The clip: 按钮54's block as WAV at its own rate for paplay, and at the sink's rate as
# the reference the recording is matched against.
block=$(awk -F'\t' '$1 == 54 { printf "clip_%02d.mp3", $2 }' "$root/resources/tools/clips/catalogue.tsv")
mpg123 -q -w "$work/clip.wav" "$root/resources/media/clips/$block"
sox "$work/clip.wav" -c 2 -r 48000 -e floating-point -b 32 -t raw "$work/ref.f32"

# ---- The program's copy, and the peer's bindings: the stop in both ends only the paplay it
# started itself.
mkdir -p "$work/ours" && mkdir -m 700 "$work/runtime"
cp "$program" "$work/ours/soundboard"
library=$(dirname "$program")/libsoundboard-window.so
[ -f "$library" ] && cp "$library" "$work/ours/"
stop_paplay="p=; read p <$work/paplay.pid; c=; [ -r /proc/\${p:-none}/comm ] && read c </proc/\$p/comm; [ x\$c = xpaplay ] && kill \$p"
cat >"$work/xbindkeysrc" <<RC
"$stop_paplay; paplay $work/clip.wav & echo \$! >$work/paplay.pid"
  F9
"$stop_paplay"
  Pause
RC
: >"$work/paplay.pid"

# ---- Turns -------------------------------------------------------------------------------
results=${SB_BENCH_RESULTS:-$work/results.tsv}
: >"$results"
one_turn() { # side load presses seed
    if [ "$1" = ours ]; then start_ours; else start_peer; fi
    "$probe" turn "$work/ref.f32" "$results" "$2" "$1" "$3" "$4"
    if [ "$1" = ours ]; then stop_ours; else stop_peer; fi
}
echo "sound server: $kind; program: $program; $turns turns of $per_turn presses per side and load"
n=0
for load in $loads; do
    n=$((n + 1))
    echo "load: $load" >&2
    start_load "$load"
    left=$presses
    for turn in $(seq "$turns"); do
        count=$((left < per_turn ? left : per_turn))
        left=$((left - count))
        seed=$((n * 100 + turn))
        if ((turn % 2)); then order="ours peer"; else order="peer ours"; fi
        for side in $order; do one_turn "$side" "$load" "$count" "$seed"; done
    done
    stop_load
done
echo
"$probe" report "$results"
for side in ours peer; do
    if grep -q . "$work/$side.stderr" 2>/dev/null; then
        echo "$side stderr:"
        cat "$work/$side.stderr"
    fi
done
