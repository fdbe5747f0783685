#!/usr/bin/env bash
# The library's Windows port, built with mingw-w64 as a static library, from the source Debian
# ships (its original tarball, checked against the hash Debian 12 gives for it), with our
# patches (windows/allegro-*.patch, each saying why).
# usage: windows/build_allegro.sh FOLDER   (installs into FOLDER/install; does nothing when
#        that is done already with the same patches)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
install="$folder/install"
patches=("$here"/allegro-*.patch)
# The stamp names the patches built in, so that a new or changed one builds the library again.
stamp="$(cat "${patches[@]}" | sha256sum)"
[ "$(cat "$install/.built" 2>/dev/null)" = "$stamp" ] && exit 0

tarball=allegro4.4_4.4.3.1.orig.tar.gz
url="http://deb.debian.org/debian/pool/main/a/allegro4.4/$tarball"
sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
cd "$folder"
if ! echo "$sha256  $tarball" | sha256sum --check --status 2>/dev/null; then
    echo "Fetching $url"
    curl --fail --silent --show-error --location --output "$tarball.part" "$url"
    echo "$sha256  $tarball.part" | sha256sum --check --status ||
        { echo "windows/build_allegro.sh: $tarball is not the file Debian 12 ships" >&2; exit 1; }
    mv "$tarball.part" "$tarball"
fi
rm -rf source build
mkdir source
tar -xzf "$tarball" -C source --strip-components=1
for p in "${patches[@]}"; do
    patch -d source -p1 --quiet < "$p"
done
cmake -S source -B build -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" -DSHARED=OFF \
    -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_ALLEGROGL=OFF \
    -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_DOCS=OFF > build.log 2>&1
cmake --build build -j"$(nproc)" >> build.log 2>&1
cmake --install build >> build.log 2>&1
echo "$stamp" > "$install/.built"
