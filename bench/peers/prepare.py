#!/usr/bin/env python3
"""Prepares the comparison with other language identifiers: modules built
from every training source less a fifth of each (as the shipped modules are
built, --power 0.5 --keep 3000), and documents cut from that held-out fifth
of every source (the declarations and both applications' translations), for
every language of the default set that the source has.

Each document set (one per length) is shuffled with a fixed seed, so that a
run meets the languages and scripts mixed as a real stream would, not one
language at a time.

usage: prepare.py OUT_DIR [--lengths 100,200,1000] [--per-language N]
Writes OUT_DIR/modules (with the default set's default.txt) and
OUT_DIR/docs-N.jsonl ({"iso", "source", "text"}) and docs-N.txt (the texts).
Needs build/udhr/corpus.jsonl (scripts/udhr/corpus.sh build/udhr) and the
release build of corvala-lid.
"""

import argparse
import json
import random
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "bench/heldout"))
import heldout  # noqa: E402  (how documents are cut from each source's held-out text)

FOLD = 0


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--lengths", default="100,200,1000")
    parser.add_argument("--per-language", type=int, default=8, help="documents per language, source and length")
    args = parser.parse_args()
    out = Path(args.out)
    lengths = [int(n) for n in args.lengths.split(",")]

    out.mkdir(parents=True, exist_ok=True)
    training = out / "training.jsonl"
    subprocess.run([sys.executable, str(ROOT / "scripts/l10n/corpus.py"), str(ROOT / "build/udhr/corpus.jsonl"),
                    str(training), "--fold", str(FOLD)], check=True, stderr=subprocess.DEVNULL)
    modules = out / "modules"
    shutil.rmtree(modules, ignore_errors=True)
    modules.mkdir()
    subprocess.run([str(heldout.TOOL), "build-set", str(training), str(modules), "--power", "0.5", "--keep", "3000"],
                   check=True, stderr=subprocess.DEVNULL)
    shutil.copy(ROOT / "modules/default.txt", modules / "default.txt")

    table = {row["file"]: row for row in heldout.read_tsv(modules / "languages.tsv")}
    chosen = [f for f in heldout.default_files() if f in table]
    docs = {n: [] for n in lengths}
    for source in heldout.SOURCES:
        pieces = heldout.source_texts(source, FOLD)
        for file in sorted(chosen):
            if file not in pieces:
                continue
            rng = random.Random(f"{source}/{file}")
            for n in lengths:
                for text in heldout.documents(pieces[file], n, args.per_language, rng):
                    docs[n].append({"iso": table[file]["iso639_3"], "source": source, "text": text})
    for n in lengths:
        random.Random(n).shuffle(docs[n])
        with open(out / f"docs-{n}.jsonl", "w", encoding="utf-8") as f:
            f.writelines(json.dumps(d, ensure_ascii=False) + "\n" for d in docs[n])
        with open(out / f"docs-{n}.txt", "w", encoding="utf-8") as f:
            f.writelines(d["text"].replace("\n", " ") + "\n" for d in docs[n])
        by_source = {s: sum(d["source"] == s for d in docs[n]) for s in heldout.SOURCES}
        languages = len({d["iso"] for d in docs[n]})
        print(f"~{n} characters: {len(docs[n])} documents, {languages} languages, "
              + ", ".join(f"{s} {c}" for s, c in by_source.items()), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
