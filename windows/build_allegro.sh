#!/usr/bin/env bash
# The library's Windows port, built with mingw-w64 as a static library, from the source Debian
# ships with our fixes and the port's own patches (allegro/unpack_source.sh).
# usage: windows/build_allegro.sh FOLDER   (installs into FOLDER/install; does nothing when
#        that is done already with the same patches)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
install="$folder/install"
patches=("$here"/allegro-*.patch)
# The stamp names the patches built in, so that a new or changed one builds the library again.
stamp="$(cat "$here"/../allegro/*.patch "${patches[@]}" | sha256sum)"
[ "$(cat "$install/.built" 2>/dev/null)" = "$stamp" ] && exit 0

bash "$here/../allegro/unpack_source.sh" "$folder" "${patches[@]}"
cd "$folder"
rm -rf build
cmake -S source -B build -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" -DSHARED=OFF \
    -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_ALLEGROGL=OFF \
    -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_DOCS=OFF > build.log 2>&1
cmake --build build -j"$(nproc)" >> build.log 2>&1
cmake --install build >> build.log 2>&1
echo "$stamp" > "$install/.built"
