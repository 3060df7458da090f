#!/bin/sh
# Runs of one language on synthetic mixed documents: corvala-lid identify
# --spans against CLD2's chunks and percentages on the same documents.
# The documents are built from held-out articles (every fifth) of the default
# set's declarations; corvala-lid runs with modules rebuilt without them, or
# with --shipped, with the shipped modules (whose training text holds those
# articles too).
#
# usage: bench/spans/run.sh [DOCUMENTS] [--shipped]   (prints Markdown tables; default 1000)
set -eu
cd "$(dirname "$0")/../.."
count=${1:-1000}
shipped=${2:-}
work=build/spans
tool=build/release/tools/corvala-lid/corvala-lid
cmake --preset release >/dev/null
cmake --build --preset release --target corvala-lid >/dev/null
scripts/udhr/corpus.sh build/udhr 2>/dev/null
(cd bench/peers && npm ci --silent --no-audit --no-fund)
node bench/peers/prepare.mjs build/udhr/corpus.jsonl modules/default.txt build/peers 2>/dev/null
rm -rf "$work/modules" && mkdir -p "$work/modules"
"$tool" build-set build/peers/training.jsonl "$work/modules" >/dev/null 2>&1
# The default set, less the languages that have no declaration to build from.
for file in $(grep -v '^#' modules/default.txt); do
  if [ -f "$work/modules/$file" ]; then echo "$file"; fi
done > "$work/modules/default.txt"

node bench/spans/make-docs.mjs build/udhr/corpus.jsonl modules/default.txt "$count" 2 > "$work/mixed.jsonl"
node bench/spans/make-docs.mjs build/udhr/corpus.jsonl modules/default.txt "$count" 3 --single > "$work/single.jsonl"
modules=$work/modules
[ "$shipped" = --shipped ] && modules=modules
for set in mixed single; do
  "$tool" identify --spans --jsonl -j 2 --modules "$modules" < "$work/$set.jsonl" > "$work/$set.corvala.jsonl"
  node bench/spans/cld2-runs.mjs < "$work/$set.jsonl" > "$work/$set.cld2.jsonl"
done
node bench/spans/score.mjs "$work/mixed.corvala.jsonl" "$work/mixed.cld2.jsonl" \
  "$work/single.corvala.jsonl" "$work/single.cld2.jsonl" | node -e '
    const rows = require("fs").readFileSync(0, "utf8").split("\n").filter(Boolean).map(JSON.parse)
    const name = (r) => (r.file.includes("cld2") ? "CLD2" : "corvala-lid")
    console.log("| mixed documents | run accuracy | 20-49 | 50-99 | 100-199 | 200-500 | close relatives | characters right | boundary median | within 10 | within 25 | share error | runs found / known |")
    console.log("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for (const r of rows.slice(0, 2)) {
      const b = r.runAccuracyByLength
      console.log(`| ${name(r)} | ${r.runAccuracy}% | ${b["20-49"]}% | ${b["50-99"]}% | ${b["100-199"]}% | ${b["200-500"]}% | ${r.relatedRunAccuracy}% | ${r.charAccuracy}% | ${r.boundaryMedian} | ${r.boundaryWithin10}% | ${r.boundaryWithin25}% | ${r.shareError}% | ${r.runsFound} / ${r.runsKnown} |`)
    }
    console.log("\n| one-language documents | one run | characters right | share error |")
    console.log("|---|---:|---:|---:|")
    for (const r of rows.slice(2)) console.log(`| ${name(r)} | ${r.oneRunDocuments}% | ${r.charAccuracy}% | ${r.shareError}% |`)'
