#!/bin/sh
# Installs what is missing, builds the release preset and identifies the
# sample texts in docs/samples with the shipped default modules.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
tool=build/release/tools/corvala-lid/corvala-lid
echo
printf '%-28s %-5s %-22s %s\n' FILE LANG NAME SCORE
"$tool" identify docs/samples/*.txt | awk -F'\t' '{ printf "%-28s %-5s %-22s %s\n", $1, $2, $3, $4 }'
