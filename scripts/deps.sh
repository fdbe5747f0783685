#!/usr/bin/env bash
# Install the Debian packages the build (with "windows", the Windows program's too; with "web",
# the page's; with "test", every test's, of all three) need, where missing.
# usage: scripts/deps.sh [play|windows|web|test]
set -euo pipefail
packages=(cmake make g++ pkg-config liballegro4-dev libcairo2-dev fonts-dejavu-core
          console-setup-linux)
if [ "${1:-play}" = windows ] || [ "${1:-play}" = test ]; then
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               nsis curl)
fi
if [ "${1:-play}" = web ] || [ "${1:-play}" = test ]; then
    packages+=(emscripten python3)
fi
if [ "${1:-play}" = test ]; then
    packages+=(chromium firefox-esr libgtest-dev googletest libbenchmark-dev xvfb xdotool x11-utils openbox weston
               xwayland pulseaudio pulseaudio-utils libasound2-plugins pipewire pipewire-pulse
               wireplumber dbus python3 sox desktop-file-utils appstream man-db mandoc dpkg-dev
               debhelper lintian wine wine64
               # What Wine's X driver loads when it finds it: input, screens, cursors.
               libxi6 libxrandr2 libxrender1 libxcursor1 libxfixes3 libxinerama1 libxcomposite1)
fi
# Installed once dpkg has configured it, even while triggers are still to run (as they are while
# another apt run finishes), held or not.
installed() {
    case "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" in
        "install ok installed" | "hold ok installed" | *" ok triggers-pending" | \
            *" ok triggers-awaited") return 0 ;;
        *) return 1 ;;
    esac
}
missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg run may hold the locks: wait for it, as apt itself can, rather than fail.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${wait_for_lock[@]}" update -qq
"${as_root[@]}" apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" > /dev/null
