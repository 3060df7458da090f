#!/bin/sh
# What finding runs costs next to identifying the same text whole: span_bench
# on the declarations in German and English (preamble and articles, a
# paragraph a line), which repeat no text.
#
# usage: bench/spans/speed.sh [benchmark options]
set -eu
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target span_bench >/dev/null
scripts/udhr/corpus.sh build/udhr 2>/dev/null
mkdir -p build/spans/speed
node -e '
  const fs = require("fs")
  const [corpus, out] = process.argv.slice(1)
  const wanted = { "german.lid": "german.txt", "english.lid": "english.txt" }
  for (const line of fs.readFileSync(corpus, "utf8").split("\n")) {
    if (!line) continue
    const d = JSON.parse(line)
    if (wanted[d.file]) fs.writeFileSync(`${out}/${wanted[d.file]}`, [d.preamble, d.articles].flat(Infinity).join("\n") + "\n")
  }' build/udhr/corpus.jsonl build/spans/speed
build/release/bench/span_bench build/spans/speed "$@"
