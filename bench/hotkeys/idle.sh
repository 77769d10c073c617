#!/usr/bin/env bash
# The idle program, side by side in one run: wake-ups per second and CPU, each measured over
# S seconds after 3 s of rest.
#   bench/hotkeys/idle.sh [build-dir] [seconds]
# Rows: the program as built (polls when the key state changes) and the reference build that
# polls on the clock every 10 ms, each with the recording audio library (no audio output) and
# with the program's own audio library on a null sink; then a minimal Qt program that runs
# only a precise 10 ms timer.
# Columns: wake-ups/s of all threads (context switches in which a thread gave up the processor
# to wait: for its timer, its socket, its lock), the GUI thread's context switches (the kernel's
# per-thread counters, as the end-to-end test counts them), the audio library's wake-ups, the
# wake-ups of all threads but the audio library's, preemptions/s (context switches of a thread
# that was still running: mostly the X server, woken by our paint requests, taking the processor
# from us), and CPU as % of one core. All but the GUI column come from perf stat per thread,
# which also counts the short-lived banner and hotkey threads.
# Starts its own X server and audio server (SB_BENCH_DISPLAY picks the display number).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${SB_BENCH_SERVERS_UP:-}" ]; then  # run_benchmarks.sh has started them
    state=$(mktemp -d)
    trap '[ -n "${prog:-}" ] && kill "$prog" 2>/dev/null; rm -rf "$state"' EXIT
else
    . "$here/../app/servers.sh"
fi

# Threads of the audio library: its output and decoding threads and those of the sound
# server client under it.
audio_threads='^(SDL|sdl|pulse|threaded-ml|pw-|audio|mixer|output)'

# tid comm switches, one line per thread of $1
threads() {
    for task in /proc/"$1"/task/*; do
        [ -r "$task/status" ] || continue
        # A banner or hotkey thread may end at any moment.
        awk -v tid="${task##*/}" -v comm="$(tr ' ' _ <"$task/comm" 2>/dev/null)" \
            '/ctxt_switches/ { n += $2 } END { if (n != "") print tid, comm, n }' \
            "$task/status" 2>/dev/null || true
    done
}

measure() {  # label program audio(recording|embedded|none)
    local label=$1 program=$2 audio=$3 dir pid
    dir=$(mktemp -d -p "$state")
    cp "$program" "$dir/soundboard"
    # The launcher loads its window library from beside itself (the reference is one file).
    [ -e "$(dirname "$program")/libsoundboard-window.so" ] &&
        cp "$(dirname "$program")/libsoundboard-window.so" "$dir/"
    # A link: the program replaces a regular file there that is not its own module.
    [ "$audio" = recording ] && ln -s "$build/tests/recording_audiolib/librecording_bass.so" "$dir/.bass.so"
    (cd "$dir" && SB_BASS_LOG=/dev/null exec ./soundboard >/dev/null 2>"$dir/stderr.txt") &
    pid=$!
    prog=$pid
    if [ "$audio" != none ] &&
        ! timeout 20 xdotool search --sync --onlyvisible --name "YY主持" >/dev/null; then
        echo "$label: the window did not come up" >&2
        cat "$dir/stderr.txt" >&2
        return 1
    fi
    sleep 3
    # perf over seconds + 1; the per-thread counters over the middle `seconds` of that.
    # A switch away from a thread that is still runnable: preempted (state 256, "R+") or
    # switched out before it slept (0).
    perf stat --per-thread -x, -e context-switches,task-clock \
        -e sched:sched_switch --filter 'prev_state == 0 || prev_state == 256' -p "$pid" -- \
        sleep $((seconds + 1)) 2>"$dir/perf" &
    perf=$!
    sleep 0.5
    threads "$pid" >"$dir/before"
    sleep "$seconds"
    threads "$pid" >"$dir/after"
    wait $perf
    [ -n "${SB_BENCH_THREADS:-}" ] && grep -v "not counted" "$dir/perf" | cut -d, -f1-4 >&2
    kill "$pid"; wait "$pid" 2>/dev/null || true
    prog=
    awk -F, -v s="$seconds" -v label="$label" -v pattern="$audio_threads" \
        -v before="$dir/before" -v after="$dir/after" '
        BEGIN {
            while ((getline line < before) > 0) { split(line, f, " "); b[f[1]] = f[3] }
            while ((getline line < after) > 0) {
                split(line, f, " ")
                if (!(f[1] in b)) continue
                if (gui == "") gui = f[3] - b[f[1]]  # the first task is the main (GUI) thread
            }
        }
        $2 ~ /^[0-9.]+$/ {
            comm = $1; sub(/-[0-9]+$/, "", comm)
            if ($4 == "context-switches") { all += $2; if (comm ~ pattern) audio += $2 }
            if ($4 == "sched:sched_switch") { pre += $2; if (comm ~ pattern) audioPre += $2 }
            if ($4 == "task-clock") cpu += $2
        }
        END {
            t = s + 1
            wake = all - pre; audioWake = audio - audioPre
            printf "%-44s %9.1f %9.1f %9.1f %9.1f %9.1f %8.2f %%\n", label, wake / t, gui / s,
                   audioWake / t, (wake - audioWake) / t, pre / t,
                   cpu / (10 * t)   # msec over t s, % of a core
        }' "$dir/perf"
}

printf '%-44s %9s %9s %9s %9s %9s %10s\n' "idle for ${seconds} s after 3 s" "wake-ups/s" \
    "GUI sw./s" "audio/s" "no-audio/s" "preempt/s" "CPU"
measure "program, recording audio library" "$build/soundboard" recording
measure "ref.: clock polls, recording audio library" "$build/bench/soundboard_clock_poll" recording
measure "program, own audio library (null sink)" "$build/soundboard" embedded
measure "ref.: clock polls, own audio library" "$build/bench/soundboard_clock_poll" embedded
measure "ref.: minimal Qt program, 10 ms timer" "$build/bench/minimal_qt_timer" none
