#!/usr/bin/env bash
# Build the game and start it, from the folder that holds its data file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$(nproc)" > /dev/null
cd build && exec ./trasa
