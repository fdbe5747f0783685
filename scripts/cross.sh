#!/usr/bin/env bash
# Build the game for another platform on Debian, against the library built for it
# (allegro/build.sh), with the data file and the icon a native build makes:
#   windows  trasa.exe beside elementy.dat, the installer trasa-setup.exe and trasa-windows.zip,
#            in build-windows/game;
#   web      the page: build-web/ holds index.html with what it loads, ready for any static
#            host, and trasa.html, one file that plays when opened from disk; with "serve", the
#            page is then served on http://127.0.0.1:8000/ until Ctrl+C.
# With "test" (scripts/test.sh): against the native test build, with the tests, in
# build-windows/test or build-web-work/test.
# usage: scripts/cross.sh windows [test] | scripts/cross.sh web [test|serve]
set -euo pipefail
cd "$(dirname "$0")/.."
platform="${1:-}"
mode="${2:-}"
case "$platform" in
    windows)
        work=build-windows
        toolchain=cmake/mingw-w64.cmake
        tested=RelWithDebInfo
        ;;
    web)
        work=build-web-work
        toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
        tested=Release
        source scripts/emscripten_env.sh
        ;;
    *)
        echo "usage: scripts/cross.sh windows [test] | scripts/cross.sh web [test|serve]" >&2
        exit 2
        ;;
esac
if [ "$mode" = test ]; then
    native=build-test
    tree="$work/test"
    options=(-DCMAKE_BUILD_TYPE="$tested" -DTRASA_TESTS=ON)
    if [ "$platform" = web ]; then
        # node 20 runs this emscripten's loader only without its own fetch.
        options+=("-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch")
    fi
else
    bash scripts/deps.sh "$platform"
    bash scripts/native.sh
    native=build
    tree="$work/game"
    options=(-DCMAKE_BUILD_TYPE=Release)
fi
bash allegro/build.sh "$platform" "$work/allegro"
# The tool chain is read when the folder is first configured, and kept.
[ -f "$tree/CMakeCache.txt" ] || options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
cmake -S . -B "$tree" "${options[@]}" -DTRASA_ALLEGRO="$PWD/$work/allegro/install" \
    -DTRASA_NATIVE_BUILD="$PWD/$native" > /dev/null
cmake --build "$tree" -j"$(nproc)" > /dev/null
[ "$mode" = test ] && exit 0
if [ "$platform" = windows ]; then
    echo "Built $tree/trasa-setup.exe and $tree/trasa-windows.zip"
    exit 0
fi
rm -rf build-web
mkdir build-web
mapfile -t page_files < "$tree/page_files.txt" # every file of the page, as its build lists them
cp "${page_files[@]/#/$tree/}" "$tree/trasa.html" build-web/
echo "Built build-web/ (index.html and what it loads) and build-web/trasa.html"
if [ "$mode" = serve ]; then
    echo "Play at http://127.0.0.1:8000/ (Ctrl+C ends the server)"
    exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web
fi
