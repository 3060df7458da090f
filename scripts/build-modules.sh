#!/bin/sh
# Rebuilds the shipped language modules from the pinned training text.
# The result is bit-identical to the committed modules/ (CI checks this).
#
# usage: scripts/build-modules.sh [OUTPUT_DIR]   (default: modules)
set -eu
cd "$(dirname "$0")/.."
out=${1:-modules}
tool=${CORVALA_LID:-build/release/tools/corvala-lid/corvala-lid}
[ -x "$tool" ] || { cmake --preset release >/dev/null && cmake --build --preset release --target corvala-lid; }
scripts/udhr/corpus.sh build/udhr
mkdir -p "$out"
"$tool" build-set --force build/udhr/corpus.jsonl "$out"
"$tool" verify "$out"/*.lid >/dev/null
