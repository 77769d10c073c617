#!/usr/bin/env bash
# The idle program, side by side in one run: wake-ups per second and CPU, each measured over
# S seconds after 3 s of rest.
#   bench/hotkeys/idle.sh [build-dir] [seconds]
# Rows: the program as built (polls when the key state changes) and the reference build that
# polls on the clock every 10 ms, each with the recording audio library (no audio output) and
# with the program's own audio library on a null sink; then a minimal Qt program that runs
# only a precise 10 ms timer.
# Columns: wake-ups/s of all threads (context switches counted by perf stat, which follows the
# short-lived banner and hotkey threads too), of the GUI thread, of the audio library's threads
# (the kernel's per-thread counters), all threads but the audio library's, and CPU (perf
# task-clock) as % of one core.
# Starts its own X server and audio server (SB_BENCH_DISPLAY picks the display number).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../app/servers.sh"

# Threads of the audio library: its output and decoding threads and those of the sound
# server client under it.
audio_threads='^(SDL|sdl|pulse|threaded-ml|pw-|audio|mixer|output)'

# tid comm switches, one line per thread of $1
threads() {
    for task in /proc/"$1"/task/*; do
        [ -r "$task/status" ] || continue
        awk -v tid="${task##*/}" -v comm="$(tr ' ' _ <"$task/comm")" \
            '/ctxt_switches/ { n += $2 } END { print tid, comm, n }' "$task/status"
    done 2>/dev/null
}

measure() {  # label program audio(recording|embedded|none)
    local label=$1 program=$2 audio=$3 dir pid
    dir=$(mktemp -d -p "$state")
    cp "$program" "$dir/soundboard"
    [ "$audio" = recording ] && cp "$build/tests/recording_audiolib/librecording_bass.so" "$dir/.bass.so"
    (cd "$dir" && SB_BASS_LOG=/dev/null exec ./soundboard >/dev/null 2>"$dir/stderr.txt") &
    pid=$!
    prog=$pid
    if [ "$audio" != none ]; then
        timeout 20 xdotool search --sync --onlyvisible --name "YY主持" >/dev/null
    fi
    sleep 3
    threads "$pid" >"$dir/before"
    perf stat -x, -e context-switches,task-clock -p "$pid" -- sleep "$seconds" 2>"$dir/perf"
    threads "$pid" >"$dir/after"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    prog=
    awk -F, -v s="$seconds" -v label="$label" -v pattern="$audio_threads" \
        -v before="$dir/before" -v after="$dir/after" '
        BEGIN {
            while ((getline line < before) > 0) { split(line, f, " "); b[f[1]] = f[3] }
            while ((getline line < after) > 0) {
                split(line, f, " ")
                if (!(f[1] in b)) continue
                d = f[3] - b[f[1]]
                if (gui == "") gui = d          # the first task is the main (GUI) thread
                if (f[2] ~ pattern) audio += d
            }
        }
        $3 == "context-switches" { all = $1 }
        $3 == "task-clock" { cpu = $1 / 1000 / s / 10 }   # msec over s seconds, % of one core
        END {
            printf "%-44s %9.1f %9.1f %9.1f %9.1f %8.3f %%\n", label, all / s, gui / s,
                   audio / s, (all - audio) / s, cpu
        }' "$dir/perf"
}

printf '%-44s %9s %9s %9s %9s %10s\n' "idle for ${seconds} s after 3 s" "all/s" "GUI/s" \
    "audio/s" "no-audio/s" "CPU"
measure "program, recording audio library" "$build/soundboard" recording
measure "ref.: clock polls, recording audio library" "$build/bench/soundboard_clock_poll" recording
measure "program, own audio library (null sink)" "$build/soundboard" embedded
measure "ref.: clock polls, own audio library" "$build/bench/soundboard_clock_poll" embedded
measure "ref.: minimal Qt program, 10 ms timer" "$build/bench/minimal_qt_timer" none
