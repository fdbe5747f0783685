#!/usr/bin/env bash
# Build the game for this machine: in build/, as players run it; with "test", in build-test/ under
# AddressSanitizer and UndefinedBehaviorSanitizer, with its tests.
# usage: scripts/native.sh [test]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = test ]; then
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRASA_TESTS=ON \
        -DTRASA_SANITIZE=ON > /dev/null
    cmake --build build-test -j"$(nproc)" > /dev/null
else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build build -j"$(nproc)" > /dev/null
fi
