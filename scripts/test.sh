#!/bin/sh
# Installs what is missing, builds with the given CMake preset (default: dev)
# and runs every test.
set -eu
cd "$(dirname "$0")/.."
preset=${1:-dev}
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
