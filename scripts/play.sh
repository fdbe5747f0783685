#!/usr/bin/env bash
# Build the game and start it, from the folder that holds its data file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh play
bash scripts/native.sh
cd build && exec ./trasa
