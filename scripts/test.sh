#!/usr/bin/env bash
# Build the game and its tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# Windows program and the page with their tests, then run every test: the game's, the Windows
# program's under Wine, then the page's under node and in the browsers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRASA_TESTS=ON -DTRASA_SANITIZE=ON > /dev/null
cmake --build build-test -j"$(nproc)" > /dev/null
bash scripts/windows.sh test
bash scripts/web.sh test
(cd build-test && ctest --output-on-failure -j2)
(cd build-windows/test && ctest --output-on-failure -j2)
cd build-web-work/test && ctest --output-on-failure -j2
