#!/usr/bin/env bash
# Build the game and its tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# Windows program and the page with their tests, then run every test: the game's, the Windows
# program's under Wine, then the page's under node and in the browsers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
bash scripts/native.sh test
bash scripts/cross.sh windows test
bash scripts/cross.sh web test
# The full run's tests (ctest -L full) are left to a developer who asks for them.
(cd build-test && ctest --output-on-failure -j2 -LE full)
(cd build-windows/test && ctest --output-on-failure -j2 -LE full)
cd build-web-work/test && ctest --output-on-failure -j2 -LE full
