# Debian's emscripten with Debian's own Python and JS modules, whatever else is on PATH: sourced
# by every build with it (scripts/cross.sh, allegro/build.sh), and read by the benchmark.
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
