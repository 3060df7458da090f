#!/usr/bin/env python3
"""Accuracy on held-out text. By default leave-one-source-out: for each
training source (the declarations, the browser's and the office suite's
translations), modules are built from the other sources only and identify
documents cut from the held-out one. With --fold K, the modules are built
from every source less a fifth of each (scripts/l10n/corpus.py --fold) and
identify documents cut from that fifth: the shipped modules' situation.

usage: heldout.py [--power P] [--keep K] [--set default|all] [--peers]
                  [--fold K] [--lengths 50,200,1000] [--per-language N]
                  [--dump FILE]
Needs build/udhr/corpus.jsonl (scripts/udhr/corpus.sh build/udhr) and the
release build of corvala-lid. Prints one Markdown table; --dump writes every
document's answers (JSON lines) for per-language figures and confusions.
"""

import argparse
import json
import random
import subprocess
import sys
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TOOL = ROOT / "build/release/tools/corvala-lid/corvala-lid"
WORK = ROOT / "build/heldout"
SOURCES = ["udhr", "firefox", "libreoffice"]
sys.path.insert(0, str(ROOT / "scripts/l10n"))
import corpus  # noqa: E402  (the committed translation text and its locales)

# Codes that name the same language for the purpose of a right answer:
# macrolanguages and the individual language the modules carry.
SAME = [
    {"msa", "zlm", "zsm", "ms"}, {"fas", "pes", "prs"}, {"sqi", "als"}, {"est", "ekk"}, {"lav", "lvs"},
    {"mon", "khk"}, {"uzb", "uzn"}, {"aze", "azj"}, {"nep", "npi"}, {"ara", "arb"}, {"zho", "cmn"},
    {"swa", "swh"}, {"ori", "ory"}, {"kur", "kmr"}, {"nor", "nob"}, {"grn", "gug"}, {"orm", "gaz"},
    {"ful", "fuf", "fuc", "fuv"}, {"pan", "pnb"}, {"oci"}, {"hbs"}, {"tgl", "fil"}, {"heb", "iw"},
]
CANONICAL = {code: sorted(group)[0] for group in SAME for code in group}


def fold(code: str) -> str:
    return CANONICAL.get(code, code)


def read_tsv(path: Path) -> list:
    lines = path.read_text(encoding="utf-8").splitlines()
    names = lines[0].split("\t")
    return [dict(zip(names, l.split("\t"))) for l in lines[1:]]


def source_texts(held_out: str, fold) -> dict:
    """module file -> list of text pieces of the held-out source (of its
    held-out fifth with a fold)."""
    pieces = {}
    if held_out == "udhr":
        for raw in open(WORK.parent / "udhr/corpus.jsonl", encoding="utf-8"):
            d = json.loads(raw)
            if fold is None:
                pieces[d["file"]] = d["preamble"] + [p for a in d["articles"] for p in a]
            else:
                pieces[d["file"]] = [p for i, a in enumerate(d["articles"]) if corpus.in_fold(i, fold) for p in a]
    else:
        for file, texts in corpus.translations().items():
            for source, _, text in texts:
                if source == held_out:
                    lines = text.splitlines()
                    if fold is not None:
                        lines = [l for i, l in enumerate(lines) if corpus.in_fold(i, fold)]
                    pieces.setdefault(file, []).extend(lines)
    return pieces


def documents(pieces: list, length: int, count: int, rng: random.Random) -> list:
    """Up to `count` documents of about `length` characters, cut at spaces,
    from the pieces taken in a shuffled order (translation strings) or in
    order (the declaration's paragraphs are running text already)."""
    order = list(pieces)
    rng.shuffle(order)
    docs, current = [], ""
    for piece in order:
        current = (current + " " + piece).strip()
        while len(current) >= length:
            cut = current.rfind(" ", 0, length + 1)
            cut = cut if cut > length // 2 else length
            docs.append(current[:cut].strip())
            current = current[cut:].strip()
            if len(docs) == count:
                return docs
    return docs


def build(held_out: str, fold, power: float, keep: int) -> Path:
    split = f"fold{fold}" if fold is not None else f"without-{held_out}"
    split_args = ["--fold", str(fold)] if fold is not None else ["--without", held_out]
    out = WORK / f"modules-{split}-p{power}-k{keep}"
    training = WORK / f"training-{split}.jsonl"
    WORK.mkdir(parents=True, exist_ok=True)
    subprocess.run([sys.executable, str(ROOT / "scripts/l10n/corpus.py"), str(WORK.parent / "udhr/corpus.jsonl"),
                    str(training)] + split_args, check=True, stderr=subprocess.DEVNULL)
    out.mkdir(parents=True, exist_ok=True)
    args = [str(TOOL), "build-set", str(training), str(out), "--keep", str(keep), "--force"]
    if power != 1.0:
        args += ["--power", str(power)]
    subprocess.run(args, check=True, stderr=subprocess.DEVNULL)
    # The shipped default set, less the modules this build lacks: with every
    # module loaded, the layer prefers its languages in a near tie.
    built = {row["file"] for row in read_tsv(out / "languages.tsv")}
    (out / "default.txt").write_text("".join(f + "\n" for f in sorted(default_files() & built)), encoding="utf-8")
    return out


def default_files() -> set:
    lines = (ROOT / "modules/default.txt").read_text(encoding="utf-8").splitlines()
    return {l.strip() for l in lines if l.strip() and not l.startswith("#")}


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--power", type=float, default=0.5)
    parser.add_argument("--keep", type=int, default=3000)
    parser.add_argument("--set", choices=["default", "all"], default="default")
    parser.add_argument("--lengths", default="50,200,1000")
    parser.add_argument("--per-language", type=int, default=20)
    parser.add_argument("--peers", action="store_true")
    parser.add_argument("--fold", type=int, choices=range(corpus.FOLDS))
    parser.add_argument("--by-language", action="store_true", help="also a table per language")
    parser.add_argument("--dump")
    args = parser.parse_args()
    lengths = [int(n) for n in args.lengths.split(",")]
    chosen = default_files() if args.set == "default" else None

    results = []  # (source, length, expected, tool, answer)
    for held_out in SOURCES:
        modules = build(held_out, args.fold, args.power, args.keep)
        table = {row["file"]: row for row in read_tsv(modules / "languages.tsv")}
        loaded = [f for f in table if chosen is None or f in chosen]
        docs = []
        for file, pieces in sorted(source_texts(held_out, args.fold).items()):
            if file not in loaded:
                continue  # nothing else taught this language: it cannot be named
            rng = random.Random(f"{held_out}/{file}")
            for length in lengths:
                for text in documents(pieces, length, args.per_language, rng):
                    docs.append({"text": text, "iso": table[file]["iso639_3"], "length": length, "file": file})
        docs_path = WORK / f"docs-{held_out}.jsonl"
        docs_path.write_text("".join(json.dumps(d, ensure_ascii=False) + "\n" for d in docs), encoding="utf-8")
        names = ",".join(f[: -len(".lid")] for f in loaded)
        with open(docs_path, encoding="utf-8") as stdin:
            run = subprocess.run([str(TOOL), "identify", "--jsonl", "--top", "4", "-j", "2", "--modules",
                                  str(modules), "--languages", names], stdin=stdin, check=True, capture_output=True,
                                 text=True)
        for doc, line in zip(docs, run.stdout.splitlines()):
            answer = json.loads(line)
            ranking = answer.get("candidates") or [{}]
            iso = ranking[0].get("iso639_3", "und")
            score = ranking[0].get("score", 0.0)
            # The margin to the next candidate of another language.
            others = [c["score"] for c in ranking[1:] if c.get("iso639_3") != iso]
            margin = score - (others[0] if others else 0.0)
            results.append((held_out, doc["length"], doc["iso"], "corvala-lid", iso, answer.get("lang", "und"),
                            answer.get("reliable", False), score, margin, len(doc["text"]), ranking))
        if args.peers:
            peers = subprocess.run(["node", str(ROOT / "bench/peers/answers.mjs"), str(docs_path)], check=True,
                                   capture_output=True, text=True)
            for doc, line in zip(docs, peers.stdout.splitlines()):
                for tool, iso in json.loads(line).items():
                    results.append((held_out, doc["length"], doc["iso"], tool, iso, iso, False, 0.0, 0.0, 0, []))

    tools = sorted({r[3] for r in results}, key=lambda t: (t != "corvala-lid", t))
    split = f"fold {args.fold} of every source held out" if args.fold is not None else "leave one source out"
    print(f"{split}; power {args.power}, keep {args.keep}, {args.set} set; top-1 accuracy %")
    print("| source | characters | documents | " + " | ".join(tools) + " |")
    print("|---|---:|---:|" + "---:|" * len(tools))
    for held_out in SOURCES:
        for length in lengths:
            cells = []
            count = 0
            for tool in tools:
                rows = [r for r in results if r[0] == held_out and r[1] == length and r[3] == tool]
                count = count or len(rows)
                right = sum(fold(r[4]) == fold(r[2]) for r in rows)
                cells.append(f"{100 * right / max(1, len(rows)):.1f}")
            print(f"| {held_out} | {length} | {count} | " + " | ".join(cells) + " |")
    ours = [r for r in results if r[3] == "corvala-lid"]
    reliable = [r for r in ours if r[6]]
    if reliable:
        right = sum(fold(r[5]) == fold(r[2]) for r in reliable)
        print(f"reliable: {len(reliable)} of {len(ours)} answers, {100 * right / len(reliable):.2f}% right")
    confusions = Counter((r[2], r[4]) for r in ours if fold(r[4]) != fold(r[2]))
    print("main confusions (true -> answer): " +
          ", ".join(f"{a}->{b} {n}" for (a, b), n in confusions.most_common(15)))
    if args.by_language:
        print("\n| language | " + " | ".join(f"{n} characters" for n in lengths) + " |")
        print("|---|" + "---:|" * len(lengths))
        for iso in sorted({r[2] for r in ours}):
            cells = []
            for length in lengths:
                rows = [r for r in ours if r[2] == iso and r[1] == length]
                right = sum(fold(r[4]) == fold(r[2]) for r in rows)
                cells.append(f"{100 * right / len(rows):.0f} ({len(rows)})" if rows else "-")
            print(f"| {iso} | " + " | ".join(cells) + " |")
    if args.dump:
        with open(args.dump, "w", encoding="utf-8") as out:
            for r in results:
                out.write(json.dumps(dict(zip(["source", "length", "iso", "tool", "best", "lang", "reliable", "score", "margin", "characters", "ranking"], r)))
                          + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
