#!/usr/bin/env bash
# Installs, with apt-get, whatever one command needs and this machine lacks:
#   scripts/deps.sh run    building the program and starting it, also on a virtual display (./run)
#   scripts/deps.sh test   that, and what the tests, the fuzz harnesses and the benchmarks need
#                          (./test; the default)
# Quick when everything is there: one dpkg query.
set -euo pipefail
mode=${1:-test}

# The program: compiler, build tools and the libraries it links.
build=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev libpng-dev libjpeg-dev libevdev-dev
    libmpg123-dev libpulse-dev libsoxr-dev libdbus-1-dev libsndfile1-dev libebur128-dev
    libx11-dev libxi-dev
)
# ./run without a display: a virtual X server, its window found and saved as a picture, and
# fonts for the window's Chinese text; Qt's Wayland platform plugin for a native window in a
# Wayland session (the program does not link it, Qt loads it).
run=(
    xvfb x11-utils xdotool imagemagick
    fonts-arphic-uming fonts-arphic-ukai fonts-wqy-microhei
    qt6-wayland
)
# The tests and benchmarks: their libraries, the X and audio servers and tools they drive, the
# desktop's shortcuts portal (its KDE backend and kglobalaccel, headless), a headless Wayland
# compositor with its screenshot tool and XWayland,
# clang for the fuzz harnesses, the packaging checks, and clang-format.
test=(
    git clang-format-14
    libxtst-dev libxdamage-dev libsamplerate0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xauth trayer twm linux-perf
    pulseaudio pulseaudio-utils mpg123 sox libsox-fmt-all lame ffmpeg xbindkeys
    pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon dbus-bin
    xdg-desktop-portal xdg-desktop-portal-kde libkf5globalaccel-bin
    weston xwayland
    clang libclang-rt-14-dev
    dpkg-dev lintian desktop-file-utils appstream groff-base
)

case $mode in
run) packages=("${build[@]}" "${run[@]}") ;;
test) packages=("${build[@]}" "${run[@]}" "${test[@]}") ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$NF == "installed" && $(NF - 1) == "ok" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
