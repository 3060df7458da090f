#!/usr/bin/env python3
"""Adds the committed translation text (data/l10n) to the declaration corpus
that scripts/udhr/corpus.sh writes: each language's texts go into its
line's "texts"; languages that only the translations have get a line of
their own (scripts/l10n/languages.tsv). A source that translates Serbian
only in Cyrillic teaches the Latin module too, transliterated.

usage: corpus.py DECLARATIONS_JSONL OUT_JSONL [--without SOURCE]... [--fold K]
SOURCE is udhr, firefox or libreoffice: the corpus is then built without
that source's text (to measure on it what the others learnt). --fold K
leaves out every fifth line of each translation and every fifth article of
each declaration, starting at K (0-4), for measuring on what is left out.
"""

import argparse
import csv
import json
import lzma
import sys
from pathlib import Path

from transliterate import with_counterparts

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT / "data" / "l10n"
HERE = Path(__file__).resolve().parent


def read_tsv(path: Path) -> list:
    with path.open(encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


FOLDS = 5


def in_fold(index: int, fold) -> bool:
    """Whether the line or article at index is held out in the fold."""
    return fold is not None and index % FOLDS == fold


def translations() -> dict:
    """module file -> [(source description, text)], in source then locale order."""
    locale_file = {row["locale"]: row["file"] for row in read_tsv(HERE / "locales.tsv")}
    by_file = {}
    for package in read_tsv(HERE / "packages.tsv"):
        source = package["source"]
        for path in sorted((DATA / source).glob("*.txt.xz")):
            locale = path.name[: -len(".txt.xz")]
            if locale not in locale_file:
                raise SystemExit(f"{path}: locale {locale} is not in locales.tsv")
            text = lzma.decompress(path.read_bytes()).decode("utf-8")
            # "sr@latin" is the second catalog of the package for "sr".
            name, _, catalog = locale.partition("@")
            description = f"{package['package_prefix']}{name} {package['version']}" + (f" ({locale})" if catalog else "")
            by_file.setdefault(locale_file[locale], []).append((source, description, text))
    return by_file


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("declarations")
    parser.add_argument("out")
    parser.add_argument("--without", action="append", default=[], choices=["udhr", "firefox", "libreoffice"])
    parser.add_argument("--fold", type=int, choices=range(FOLDS))
    args = parser.parse_args()

    def kept(text: str) -> str:
        lines = text.splitlines()
        return "".join(l + "\n" for i, l in enumerate(lines) if not in_fold(i, args.fold))

    extra = with_counterparts(translations())
    lines, seen = [], set()
    with open(args.declarations, encoding="utf-8") as f:
        for raw in f:
            if not raw.strip():
                continue
            entry = json.loads(raw)
            if "udhr" in args.without:
                entry["preamble"], entry["articles"] = [], []
            entry["articles"] = [a for i, a in enumerate(entry["articles"]) if not in_fold(i, args.fold)]
            seen.add(entry["file"])
            texts = [{"source": d, "text": kept(t)} for s, d, t in extra.get(entry["file"], [])
                     if s not in args.without]
            if texts:
                entry["texts"] = texts
            if entry["preamble"] or entry["articles"] or texts:
                lines.append(entry)
    for language in read_tsv(HERE / "languages.tsv"):
        if language["file"] in seen:
            raise SystemExit(f"{language['file']} is already a declaration's module")
        texts = [{"source": d, "text": kept(t)} for s, d, t in extra.get(language["file"], [])
                 if s not in args.without]
        if not texts:
            continue
        lines.append({
            "code": language["bcp47"], "iso6393": language["iso639_3"], "bcp47": language["bcp47"],
            "script": language["script"], "name": language["name"], "file": language["file"],
            "id": int(language["id"]), "source": "", "texts": texts,
        })
        seen.add(language["file"])
    unknown = set(extra) - seen
    if unknown and not args.without:
        raise SystemExit(f"translations for modules that do not exist: {sorted(unknown)}")
    with open(args.out, "w", encoding="utf-8") as out:
        for entry in lines:
            out.write(json.dumps(entry, ensure_ascii=False, sort_keys=True) + "\n")
    print(f"{len(lines)} languages written to {args.out}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
