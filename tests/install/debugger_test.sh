#!/usr/bin/env bash
# A debugger sees into the window library the program loads from memory: gdb run on a lone copy
# of build/soundboard stops at a breakpoint in the window's set-up, with the functions of the
# library and of the launcher in the backtrace. With "lines" (a build that embeds the library
# with its debug information) each frame also has its source file and line, and the source is
# listed around the breakpoint; with "symbols" the library is read without debug information.
#   debugger_test.sh <build-dir> lines|symbols
set -u
build=$1
expected=$2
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
if [ "$expected" = lines ]; then
    at=' at .*app/'
    file() { echo "$1\\.cpp:[0-9]+\$"; }
    syms='Yes'
else
    at=' '
    file() { echo '()'; }
    syms='Yes \(\*\)'
fi
grep -Eq "Breakpoint 1, (0x[0-9a-f]+ in )?app::setUpMainWindow ?\(.*\)$at$(file window_setup)" \
    <<<"$out" || fail "the breakpoint was not hit"
# The frames of the library's start-up and of the launcher that called it.
grep -Eq "^#1 .* app::runWindow ?\(.*\)$at$(file entry)" <<<"$out" ||
    fail "no frame of the window library's start-up"
grep -Eq "^#[0-9]+ .* launcher::runWindowLibrary ?\(.*\)$at$(file window_library)" <<<"$out" ||
    fail "no frame of the launcher"
# The library as gdb read it: the in-memory file under the program's own id ("Yes (*)": read
# without debug information).
grep -Eq "^0x[0-9a-f]+ +0x[0-9a-f]+ +$syms +/proc/[0-9]+/fd/[0-9]+\$" <<<"$out" ||
    fail "the library from memory is not listed as read ($syms)"
# The source around the breakpoint, read from the tree.
if [ "$expected" = lines ]; then
    grep -Eq '^[0-9]+[[:space:]].*setUpMainWindow' <<<"$out" || fail "the source was not listed"
fi
if [ "$failures" -ne 0 ]; then
    echo "$out" >&2
    exit 1
fi
echo "gdb: breakpoint and backtrace ($expected) in the window library loaded from memory"
