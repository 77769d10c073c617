#!/usr/bin/env bash
# A debugger sees into the window library the program loads from memory: gdb run on a lone copy
# of build/soundboard stops at a breakpoint in the window's set-up, with the function, its
# source file and line in the backtrace and the source listed around it.
#   debugger_test.sh <build-dir>
set -u
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$build/soundboard" "$dir/"
mkdir -m 700 "$dir/runtime"
# The window library's symbols are read when it is loaded, from its in-memory file under the
# program's own id ("/proc/<pid>/fd/N"), which gdb can open as well.
out=$(cd "$dir" && timeout -s KILL 180 env -i HOME="$dir" PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR="$dir/runtime" QT_QPA_PLATFORM=offscreen gdb -nx -batch \
    -ex 'set pagination off' -ex 'set debuginfod enabled off' -ex 'set breakpoint pending on' \
    -ex 'break app::setUpMainWindow' -ex run -ex bt -ex list -ex 'info sharedlibrary ^/proc/' \
    -ex kill --args "$dir/soundboard" 2>&1)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
grep -Eq 'Breakpoint 1, app::setUpMainWindow ?\(.*\) at .*app/window_setup\.cpp:[0-9]+$' <<<"$out" ||
    fail "the breakpoint was not hit with its source line"
# The frames of the library's start-up and of the launcher that called it, with their lines.
grep -Eq '^#1 .* app::runWindow ?\(.* at .*app/entry\.cpp:[0-9]+$' <<<"$out" ||
    fail "no source line for the window library's start-up"
grep -Eq '^#[0-9]+ .* app::runWindowLibrary ?\(.* at .*app/window_library\.cpp:[0-9]+$' <<<"$out" ||
    fail "no source line for the launcher"
# The library as gdb read it: the in-memory file under the program's own id, its symbols read
# with their debug information ("Yes (*)" would mean none).
grep -Eq '^0x[0-9a-f]+ +0x[0-9a-f]+ +Yes +/proc/[0-9]+/fd/[0-9]+$' <<<"$out" ||
    fail "the library from memory is not listed with its debug information"
# The source around the breakpoint, read from the tree.
grep -Eq '^[0-9]+[[:space:]].*setUpMainWindow' <<<"$out" || fail "the source was not listed"
if [ "$failures" -ne 0 ]; then
    echo "$out" >&2
    exit 1
fi
echo "gdb: breakpoint, backtrace and source found in the window library loaded from memory"
