#!/usr/bin/env bash
# Build the game and its tests under AddressSanitizer and UndefinedBehaviorSanitizer, then run
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRASA_TESTS=ON -DTRASA_SANITIZE=ON > /dev/null
cmake --build build-test -j"$(nproc)" > /dev/null
cd build-test && ctest --output-on-failure -j2
