#!/usr/bin/env bash
# Install the Debian packages the build (and, with "test", the tests) need, where missing.
# usage: scripts/deps.sh [play|test]
set -euo pipefail
packages=(cmake make g++ pkg-config liballegro4-dev libcairo2-dev fonts-dejavu-core
          console-setup-linux)
if [ "${1:-play}" = test ]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xdotool python3 sox desktop-file-utils appstream
               man-db dpkg-dev debhelper lintian)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
