#!/usr/bin/env bash
# The library built as a static library for one of our ports, by the library's own CMake, from the
# source Debian ships with our fixes and the port's own patches (allegro/unpack_source.sh):
#   windows  the library's Windows port, cross-built with mingw-w64 (patches in windows/);
#   web      our browser port, built with emscripten (its files in web/port, copied into the
#            library's tree, and the patches in web/ that have the library's build take them).
# It installs into FOLDER/install, and does nothing when that holds a build of the same inputs:
# this script, the source and our fixes, the port's patches and files, the tool chain, its
# settings (scripts/emscripten_env.sh) and the flags. A failed build shows its log.
# usage: allegro/build.sh windows|web FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
port="${1:-}"
folder="$(mkdir -p "${2:?usage: allegro/build.sh windows|web FOLDER}" && cd "$2" && pwd)"
install="$folder/install"
cd "$root"
options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" -DSHARED=OFF
         -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_ALLEGROGL=OFF
         -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_DOCS=OFF)
case "$port" in
    windows)
        toolchain="$root/cmake/mingw-w64.cmake"
        compiler="$(x86_64-w64-mingw32-gcc-posix --version | head -n 1)"
        inputs=(windows/allegro-*.patch)
        ;;
    web)
        source scripts/emscripten_env.sh
        toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
        compiler="$(emcc --version | head -n 1)"
        inputs=(web/allegro-*.patch web/port)
        # The size the page carries: the optimiser's middle level.
        options+=(-DCMAKE_C_FLAGS_RELEASE=-O2)
        ;;
    *)
        echo "usage: allegro/build.sh windows|web FOLDER" >&2
        exit 2
        ;;
esac
options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")

stamp="$( {
    find allegro "${inputs[@]}" scripts/emscripten_env.sh -type f | sort | xargs sha256sum
    sha256sum "$toolchain"
    echo "$compiler ${options[*]}"
} | sha256sum)"
[ "$(cat "$install/.built" 2>/dev/null)" = "$stamp" ] && exit 0

patches=()
for p in "${inputs[@]}"; do
    if [ -f "$p" ]; then
        patches+=("$root/$p")
    fi
done
bash allegro/unpack_source.sh "$folder" "${patches[@]}"
if [ "$port" = web ]; then
    cp -r web/port/. "$folder/source/"
fi
rm -rf "$folder/build" "$install"
log="$folder/build.log"
if ! { cmake -S "$folder/source" -B "$folder/build" "${options[@]}" &&
       cmake --build "$folder/build" -j"$(nproc)" &&
       cmake --install "$folder/build"; } > "$log" 2>&1; then
    cat "$log" >&2
    echo "allegro/build.sh: the library's $port build failed (its log is above, and in $log)" >&2
    exit 1
fi
echo "$stamp" > "$install/.built"
