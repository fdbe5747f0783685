#!/usr/bin/env bash
# Install the Debian packages a command needs, where missing: "play" (scripts/play.sh) the
# native build's; "windows" and "web" (scripts/cross.sh) also what builds the library for that
# platform and the program; "test" (scripts/test.sh, bench/run.py) all of those and what every
# test runs. With "test", PipeWire's ALSA plugin is also fetched from the archive and unpacked
# into build-downloads/, for the sound tests: Debian will not install it beside PulseAudio.
# "lighthouse" (bench/run.py --web, where npm is missing) what fetches Lighthouse from npm.
# usage: scripts/deps.sh [play|windows|web|test|lighthouse]
set -euo pipefail
cd "$(dirname "$0")/.."
command="${1:-play}"
packages=(cmake make g++ pkg-config liballegro4-dev libcairo2-dev fonts-dejavu-core
          console-setup-linux)
# The library's source, fetched and patched (allegro/unpack_source.sh).
library=(curl patch)
case "$command" in
    play) ;;
    windows)
        packages+=("${library[@]}" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                   binutils-mingw-w64-x86-64 nsis)
        ;;
    web)
        packages+=("${library[@]}" emscripten python3)
        ;;
    test)
        packages+=("${library[@]}" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                   binutils-mingw-w64-x86-64 nsis emscripten python3
                   chromium firefox-esr libwebkit2gtk-4.1-0 gstreamer1.0-plugins-good
                   libgtest-dev googletest libbenchmark-dev libasound2-dev xvfb xdotool
                   x11-utils libxtst-dev openbox weston xwayland pulseaudio pulseaudio-utils
                   libasound2-plugins pipewire pipewire-pulse wireplumber dbus sox
                   desktop-file-utils appstream man-db mandoc build-essential dpkg-dev debhelper
                   lintian git
                   wine wine64
                   # What Wine's X driver loads when it finds it: input, screens, cursors.
                   libxi6 libxrandr2 libxrender1 libxcursor1 libxfixes3 libxinerama1
                   libxcomposite1)
        ;;
    lighthouse)
        packages=(npm chromium)
        ;;
    *)
        echo "usage: scripts/deps.sh [play|windows|web|test|lighthouse]" >&2
        exit 2
        ;;
esac
# Installed once dpkg has configured it, even while triggers are still to run (as they are while
# another apt run finishes), held or not.
installed() {
    case "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" in
        "install ok installed" | "hold ok installed" | *" ok triggers-pending" | \
            *" ok triggers-awaited") return 0 ;;
        *) return 1 ;;
    esac
}
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg run may hold the locks: wait for it, as apt itself can, rather than fail.
apt=("${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600)
missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${apt[@]}" update -qq
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
if [ "$command" = test ] && ! installed pipewire-alsa && [ ! -d build-downloads/pipewire-alsa ]
then
    mkdir -p build-downloads
    (
        cd build-downloads
        rm -f pipewire-alsa_*.deb
        apt-get download -qq pipewire-alsa 2> /dev/null ||
            { "${apt[@]}" update -qq && apt-get download -qq pipewire-alsa; }
        dpkg-deb -x pipewire-alsa_*.deb pipewire-alsa.part
        mv pipewire-alsa.part pipewire-alsa
    )
fi
