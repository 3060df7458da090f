#!/bin/sh
# Compares corvala-lid with other language identifiers on the same held-out
# documents: top-1 accuracy (ISO 639-3) and documents per second at about
# 100, 200 and 1000 characters. The documents are cut from the held-out
# fifth of every training source (bench/peers/prepare.py), and corvala-lid
# runs with modules built from the other four fifths; the peers come from
# npm at the versions pinned in package.json / package-lock.json.
#
# corvala-lid is timed as a separate process over the documents as JSON
# lines (`identify --jsonl -j 1`, start-up and module loading included),
# with the default set and with every module (`--all`); the peers run in
# one Node.js process after a warm-up pass. Both are timed by the wall
# clock and by the CPU time they used, the fastest of three timings
# (CORVALA_PEERS_TIMINGS); the last column is the wall-clock rate over
# CLD2's in the same run. CORVALA_PEERS_REUSE=1 keeps the modules and
# documents of an earlier run; CORVALA_PEERS_LENGTHS picks the lengths.
#
# usage: bench/peers/run.sh [PEER...]   (prints one Markdown table)
#   PEER: franc, franc-all, cld2, eld, tinyld (default: all of them)
set -eu
cd "$(dirname "$0")/../.."
work=build/peers
tool=build/release/tools/corvala-lid/corvala-lid
lengths=${CORVALA_PEERS_LENGTHS:-100 200 1000}
cmake --preset release >/dev/null
cmake --build --preset release --target corvala-lid >/dev/null
scripts/udhr/corpus.sh build/udhr 2>/dev/null
(cd bench/peers && npm ci --silent --no-audit --no-fund)
[ -n "${CORVALA_PEERS_REUSE:-}" ] && [ -d "$work/modules" ] ||
  python3 bench/peers/prepare.py "$work" --lengths "$(echo $lengths | tr ' ' ,)"

results=$work/results.jsonl
: > "$results"
for n in $lengths; do
  docs=$work/docs-$n
  # Every document set is timed over and over, about 60,000 documents in all
  # (CORVALA_PEERS_DOCUMENTS): long enough for the timers' 10 ms steps.
  repeats=$(( ${CORVALA_PEERS_DOCUMENTS:-60000} / $(wc -l < "$docs.txt") + 1 ))
  : > "$docs.timed.jsonl"
  for i in $(seq $repeats); do cat "$docs.jsonl" >> "$docs.timed.jsonl"; done
  for setup in "-j 1" "-j 1 --all"; do
    # shellcheck disable=SC2086  # the setup is several words
    "$tool" identify --lines --json $setup --modules "$work/modules" < "$docs.txt" > "$docs.answers"
    # The fastest of several runs (as for the peers): on a shared machine the
    # others measure the neighbours too.
    : > "$work/times"
    for run in $(seq "${CORVALA_PEERS_TIMINGS:-3}"); do
      # shellcheck disable=SC2086
      /usr/bin/time -f "%e %U %S" -o "$work/time" \
        "$tool" identify --jsonl $setup --modules "$work/modules" < "$docs.timed.jsonl" > /dev/null
      cat "$work/time" >> "$work/times"
    done
    # Accuracy from the best candidate, as for the peers (und abstains).
    node -e '
      const fs = require("fs");
      const [docsPath, outPath, timePath, setup, n, repeats] = process.argv.slice(1);
      const docs = fs.readFileSync(docsPath, "utf8").split("\n").filter(Boolean).map(JSON.parse);
      const answers = fs.readFileSync(outPath, "utf8").split("\n").slice(0, docs.length)
        .map((l) => (JSON.parse(l).candidates[0] || {}).iso639_3);
      const right = answers.filter((a, i) => a === docs[i].iso).length;
      const times = fs.readFileSync(timePath, "utf8").trim().split("\n").map((l) => l.split(" ").map(Number));
      const wall = Math.min(...times.map((t) => t[0]));
      const cpu = Math.min(...times.map((t) => t[1] + t[2]));
      const timed = docs.length * repeats;
      console.log(JSON.stringify({ tool: `corvala-lid ${setup}`, n: Number(n), documents: docs.length,
        accuracy: right / docs.length, perSecond: timed / wall, perCpuSecond: timed / cpu }));
    ' "$docs.jsonl" "$docs.answers" "$work/times" "$setup" "$n" "$repeats" >> "$results"
  done
  node bench/peers/peers.mjs "$docs.jsonl" "$repeats" "$@" |
    node -e 'for (const l of require("fs").readFileSync(0, "utf8").split("\n").filter(Boolean))
      console.log(JSON.stringify({ ...JSON.parse(l), n: Number(process.argv[1]) }))' "$n" >> "$results"
done

node -e '
  const rows = require("fs").readFileSync(process.argv[1], "utf8").split("\n").filter(Boolean).map(JSON.parse);
  console.log("| tool | characters | documents | top-1 accuracy | documents per second | per CPU second | × CLD2 |");
  console.log("|---|---:|---:|---:|---:|---:|---:|");
  for (const r of rows) {
    const cld2 = rows.find((c) => c.tool === "cld2" && c.n === r.n);
    const ratio = cld2 ? (r.perSecond / cld2.perSecond).toFixed(2) + "×" : "";
    console.log(`| ${r.tool} | ${r.n} | ${r.documents} | ${(100 * r.accuracy).toFixed(2)}% | ` +
      `${Math.round(r.perSecond)} | ${Math.round(r.perCpuSecond)} | ${ratio} |`);
  }' "$results"
