#!/bin/sh
# Installs what is missing, builds the release preset and runs the main job.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
echo "Identifying through the C API:"
build/release/tests/api/c_api_test
