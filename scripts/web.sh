#!/usr/bin/env bash
# Build the game as a web page on Debian: build-web/ holds index.html with the program (trasa.js,
# trasa.wasm) and elementy.dat beside it, ready for any static host, and trasa.html, one file
# that plays when opened from disk. A native build makes the data file and the icon first; the
# library's browser port is built once, in build-web-work/allegro. With "serve", the page is
# then served on http://127.0.0.1:8000/ until Ctrl+C. With "test" (scripts/test.sh), against the
# native test build, with the tests, in build-web-work/test.
# usage: scripts/web.sh [serve|test]
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten with Debian's own Python and JS modules, whatever else is on PATH.
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
if [ "${1:-}" = test ]; then
    native=build-test
    folder=build-web-work/test
    # node 20 runs this emscripten's loader only without its own fetch.
    options=(-DCMAKE_BUILD_TYPE=Release -DTRASA_TESTS=ON
             "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch")
else
    bash scripts/deps.sh web
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build build -j"$(nproc)" > /dev/null
    native=build
    folder=build-web-work/page
    options=(-DCMAKE_BUILD_TYPE=Release)
fi
bash web/build_allegro.sh build-web-work/allegro
[ -f "$folder/CMakeCache.txt" ] ||
    options+=(-DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
cmake -S . -B "$folder" "${options[@]}" \
    -DTRASA_WEB_ALLEGRO="$PWD/build-web-work/allegro/install" \
    -DTRASA_NATIVE_BUILD="$PWD/$native" > /dev/null
cmake --build "$folder" -j"$(nproc)" > /dev/null
[ "${1:-}" = test ] && exit 0
rm -rf build-web
mkdir build-web
cp "$folder"/{index.html,page.js,trasa.js,trasa.wasm,elementy.dat,icon.png,trasa.html} build-web/
echo "Built build-web/ (index.html and what it loads) and build-web/trasa.html"
if [ "${1:-}" = serve ]; then
    echo "Play at http://127.0.0.1:8000/ (Ctrl+C ends the server)"
    exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web
fi
