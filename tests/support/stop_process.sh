# Stopping what a fixture script started; sourced by the scripts in tests/fixtures/ and by
# tests/decorations/desktop.sh.

# process_running <pid>: alive, and not merely a zombie waiting for whoever adopted it to reap
# it.
process_running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat:0:1}" != Z ]
}

# stop_process <pid>: SIGTERM, up to 5 s to end, then SIGKILL.
stop_process() {
    kill "$1" 2>/dev/null
    for _ in $(seq 50); do
        process_running "$1" || return 0
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null
}

# stop_pidfile <file>: stops the process whose pid <file> holds and removes <file>; nothing
# when there is no <file>.
stop_pidfile() {
    [ -f "$1" ] || return 0
    stop_process "$(cat "$1")"
    rm -f "$1"
}
