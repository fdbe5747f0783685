#!/usr/bin/env bash
# Build the Windows program on Debian: trasa.exe beside elementy.dat, the installer
# trasa-setup.exe and trasa-windows.zip, in build-windows/game. A native build makes the data
# file and the icon first; the library's Windows port is built once, in build-windows/allegro.
# With "test" (scripts/test.sh), against the native test build, with the tests, in
# build-windows/test.
# usage: scripts/windows.sh [test]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = test ]; then
    native=build-test
    folder=build-windows/test
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRASA_TESTS=ON)
else
    bash scripts/deps.sh windows
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build build -j"$(nproc)" > /dev/null
    native=build
    folder=build-windows/game
    options=(-DCMAKE_BUILD_TYPE=Release)
fi
bash windows/build_allegro.sh build-windows/allegro
# The tool chain is read when the folder is first configured, and kept.
[ -f "$folder/CMakeCache.txt" ] || options+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
cmake -S . -B "$folder" "${options[@]}" \
    -DTRASA_WINDOWS_ALLEGRO="$PWD/build-windows/allegro/install" \
    -DTRASA_NATIVE_BUILD="$PWD/$native" > /dev/null
cmake --build "$folder" -j"$(nproc)" > /dev/null
[ "${1:-}" = test ] || echo "Built $folder/trasa-setup.exe and $folder/trasa-windows.zip"
