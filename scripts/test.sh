#!/usr/bin/env bash
# Build the game and its tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# Windows program with its tests, then run every test: the game's, then the Windows program's
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRASA_TESTS=ON -DTRASA_SANITIZE=ON > /dev/null
cmake --build build-test -j"$(nproc)" > /dev/null
bash scripts/windows.sh test
(cd build-test && ctest --output-on-failure -j2)
cd build-windows/test && ctest --output-on-failure -j2
