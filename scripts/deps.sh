#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and this machine lacks.
# Quick when everything is there: one dpkg query.
set -euo pipefail
packages=(
    build-essential cmake pkg-config git
    qt6-base-dev libgl-dev libpng-dev libjpeg-dev libevdev-dev
    libmpg123-dev libpulse-dev libsoxr-dev libsamplerate0-dev libdbus-1-dev
    libx11-dev libxi-dev libxtst-dev libxdamage-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool trayer twm imagemagick linux-perf
    pulseaudio pulseaudio-utils mpg123 sox libsox-fmt-mp3 lame ffmpeg xbindkeys
    pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
    clang libclang-rt-14-dev
    fonts-arphic-uming fonts-arphic-ukai fonts-wqy-microhei
    dpkg-dev lintian desktop-file-utils appstream groff-base
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
