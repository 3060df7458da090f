#!/usr/bin/env python3
"""Accuracy on text that no module was built from: Debian's translated manual
pages, the LibreOffice and GNOME help, and fortune files. None of it is
training text, and nothing is chosen on it: this only reports.

The packages are downloaded with apt-get and unpacked (dpkg-deb -x) under
build/independent, never installed; their text is extracted here: manual
pages rendered by groff, help pages stripped of markup, fortunes split at
their "%" lines. Documents of about 50, 200 and 1000 characters are cut at
spaces from each language's paragraphs (shuffled with a fixed seed) and
identified by `corvala-lid identify --jsonl` with the shipped modules, the
default set and every module (--all), and by the peers (bench/peers).

usage: independent.py [--kinds man,lohelp,gnomehelp,fortunes] [--lengths 50,200,1000]
                      [--per-language N] [--no-peers] [--by-language] [--dump FILE]
Needs the network (Debian's mirror, after `apt-get update`), the release
build of corvala-lid and, for the peers, `npm ci` in bench/peers. Debian
replaces these packages with new versions now and then: the versions read
are printed with the figures.
"""

import argparse
import gzip
import html.parser
import json
import random
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TOOL = ROOT / "build/release/tools/corvala-lid/corvala-lid"
WORK = ROOT / "build/independent"
sys.path.insert(0, str(ROOT / "bench/heldout"))
from heldout import documents, fold, read_tsv  # noqa: E402  (one way of cutting, scoring and reading for both)

MANPAGES = ["manpages", "manpages-cs", "manpages-da", "manpages-de", "manpages-el", "manpages-es", "manpages-fi",
            "manpages-fr", "manpages-hu", "manpages-id", "manpages-it", "manpages-ja", "manpages-mk", "manpages-nb",
            "manpages-nl", "manpages-pl", "manpages-pt-br", "manpages-ro", "manpages-ru", "manpages-sr",
            "manpages-sv", "manpages-tr", "manpages-uk", "manpages-vi", "manpages-zh"]
LOHELP = ["libreoffice-help-" + l for l in
          ["ca", "cs", "da", "de", "dz", "el", "en-us", "es", "et", "eu", "fi", "fr", "gl", "hi", "hu", "id", "it",
           "ja", "km", "ko", "nl", "om", "pl", "pt", "pt-br", "ru", "sk", "sl", "sv", "tr", "vi", "zh-cn", "zh-tw"]]
# Each fortune package in one language (fortunes-cs mixes Czech and Slovak
# without saying which is which, so it is left out).
FORTUNES = {"fortunes": "en", "fortunes-bg": "bg", "fortunes-br": "pt-br", "fortunes-de": "de", "fortunes-eo": "eo",
            "fortunes-es": "es", "fortunes-ga": "ga", "fortunes-it": "it", "fortunes-pl": "pl", "fortunes-ru": "ru",
            "fortunes-zh": "zh-cn"}
KINDS = {"man": "manual pages", "lohelp": "LibreOffice help", "gnomehelp": "GNOME help", "fortunes": "fortunes"}
# Paragraph text gathered per language: several times what the documents use,
# so that they come from many pages.
BUDGET = 150_000


class Languages:
    """A package's locale name as the ISO 639-3 code of its module."""

    def __init__(self):
        self.file_of = {r["locale"].lower(): r["file"] for r in read_tsv(ROOT / "scripts/l10n/locales.tsv")}
        self.file_of.update({"c": "english.lid", "en": "english.lid", "en-us": "english.lid",
                             "sr@latin": "serbian-latin.lid", "zh": "chinese-simplified.lid",
                             "pa": "panjabi-eastern.lid"})
        self.iso_of = {r["file"]: r["iso639_3"] for r in read_tsv(ROOT / "modules/languages.tsv")}

    def iso(self, locale: str):
        locale = locale.lower().replace("_", "-")
        file = self.file_of.get(locale) or self.file_of.get(locale.split("@")[0].split("-")[0])
        return self.iso_of.get(file) if file else None


def unpack(packages: list) -> tuple:
    """Downloads and unpacks the packages (once); returns the folder with one
    subfolder per package and each package's version."""
    debs, unpacked = WORK / "debs", WORK / "unpacked"
    debs.mkdir(parents=True, exist_ok=True)
    for package in packages:
        target = unpacked / package
        if target.exists():
            continue
        # (apt warns that it downloads as root where its own user may not write)
        subprocess.run(["apt-get", "download", "-q", package], cwd=debs, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        (deb,) = debs.glob(f"{package}_*.deb")
        partial = unpacked / (package + ".partial")
        partial.mkdir(parents=True, exist_ok=True)
        subprocess.run(["dpkg-deb", "-x", str(deb), str(partial)], check=True)
        partial.rename(target)
        (target / "VERSION").write_text(deb.name.split("_")[1].replace("%3a", ":") + "\n")
    return unpacked, {p: (unpacked / p / "VERSION").read_text().strip() for p in packages}


def clean(text: str) -> str:
    return re.sub(r"\s+", " ", text).strip()


def wordy(piece: str) -> bool:
    """Running text rather than a command line, a path or a table of numbers."""
    letters = sum(c.isalpha() for c in piece)
    return len(piece) >= 20 and letters >= 0.6 * len(piece.replace(" ", ""))


def render_manpage(path: Path) -> list:
    source = gzip.decompress(path.read_bytes()) if path.suffix == ".gz" else path.read_bytes()
    if source.lstrip().startswith(b".so "):
        return []  # a link to another page
    # One output line per paragraph: a line length no paragraph reaches and
    # no hyphenation.
    run = subprocess.run(["groff", "-k", "-t", "-Tutf8", "-mandoc", "-rLL=5000n", "-rHY=0", "-P-cbou"],
                         input=source, capture_output=True)
    text = run.stdout.decode("utf-8", "replace")
    # Indented lines are the body; headings and the page's header and footer
    # are not.
    return [clean(l) for l in text.splitlines() if l.startswith("       ")]


def manpages(unpacked: Path, package: str, rng: random.Random) -> dict:
    by_locale = {}
    for path in (unpacked / package / "usr/share/man").glob("**/man[1-9]*/*"):
        parent = path.parent.parent.name
        by_locale.setdefault("en" if parent == "man" else parent, []).append(path)
    return {locale: gather(sorted(paths), render_manpage, rng) for locale, paths in by_locale.items()}


class HtmlText(html.parser.HTMLParser):
    """The text of an HTML page, one piece per block element."""
    BLOCKS = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "td", "th", "div", "br", "tr", "dt", "dd"}

    def __init__(self):
        super().__init__()
        self.pieces, self.current, self.skipping = [], [], 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self.skipping += 1
        elif tag in self.BLOCKS:
            self.flush()

    def handle_endtag(self, tag):
        if tag in ("script", "style"):
            self.skipping = max(0, self.skipping - 1)
        elif tag in self.BLOCKS:
            self.flush()

    def handle_data(self, data):
        if not self.skipping:
            self.current.append(data)

    def flush(self):
        piece = clean("".join(self.current))
        if piece:
            self.pieces.append(piece)
        self.current = []


def html_pieces(path: Path) -> list:
    parser = HtmlText()
    parser.feed(path.read_text(encoding="utf-8", errors="replace"))
    parser.flush()
    return parser.pieces


def mallard_pieces(path: Path) -> list:
    try:
        tree = ElementTree.parse(path)
    except ElementTree.ParseError:
        return []
    return [clean("".join(e.itertext())) for e in tree.iter()
            if e.tag.rsplit("}", 1)[-1] in ("p", "title", "desc")]


def gather(paths: list, extract, rng: random.Random, english=frozenset()) -> list:
    """Paragraphs of running text from the files in a shuffled order, up to
    BUDGET characters; a paragraph left as it is in the English original (an
    untranslated string) is not the language's text."""
    paths = list(paths)
    rng.shuffle(paths)
    kept, size = [], 0
    for path in paths:
        for piece in extract(path):
            if wordy(piece) and piece not in english:
                kept.append(piece)
                size += len(piece)
        if size >= BUDGET:
            break
    return kept


def lohelp(unpacked: Path, rng: random.Random) -> dict:
    english = set()
    for path in (unpacked / "libreoffice-help-en-us/usr/share/libreoffice/help/en-US").glob("**/*.html"):
        english.update(html_pieces(path))
    result = {}
    for package in LOHELP:
        for folder in (unpacked / package / "usr/share/libreoffice/help").iterdir():
            if folder.name == "media":
                continue  # images shared by every language
            skip = frozenset() if folder.name == "en-US" else english
            result[folder.name] = gather(sorted(folder.glob("**/*.html")), html_pieces, rng, skip)
    return result


def gnomehelp(unpacked: Path, rng: random.Random) -> dict:
    root = unpacked / "gnome-user-docs/usr/share/help"
    english = {p for path in (root / "C").glob("**/*.page") for p in mallard_pieces(path)}
    return {folder.name: gather(sorted(folder.glob("**/*.page")), mallard_pieces, rng,
                                frozenset() if folder.name == "C" else english)
            for folder in sorted(root.iterdir())}


def fortune_pieces(path: Path) -> list:
    try:
        text = path.read_text(encoding="utf-8")
    except UnicodeDecodeError:
        return []  # an older 8-bit encoding; its UTF-8 copy (.u8) is read instead
    return [clean(entry) for entry in re.split(r"^%$", text, flags=re.M)]


def fortunes(unpacked: Path, rng: random.Random) -> dict:
    result = {}
    for package, locale in FORTUNES.items():
        files = [p for p in (unpacked / package / "usr/share/games/fortunes").glob("**/*")
                 if p.is_file() and p.suffix != ".dat" and not p.is_symlink()]
        result[locale] = gather(sorted(files), fortune_pieces, rng)
    return result


def identify(docs_path: Path, extra: list) -> tuple:
    """The tool's answers and whether each was reliable."""
    with open(docs_path, encoding="utf-8") as stdin:
        run = subprocess.run([str(TOOL), "identify", "--jsonl", "-j", "2", "--modules", str(ROOT / "modules")] + extra,
                             stdin=stdin, check=True, capture_output=True, text=True)
    answers, reliable = [], []
    for line in run.stdout.splitlines():
        answer = json.loads(line)
        ranking = answer.get("candidates") or [{}]
        # The answer; for text too short to answer, the best guess.
        lang = answer.get("lang", "und")
        answers.append(lang if lang != "und" else ranking[0].get("iso639_3", "und"))
        reliable.append(answer.get("reliable", False))
    return answers, reliable


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--lengths", default="50,200,1000")
    parser.add_argument("--per-language", type=int, default=30)
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--by-language", action="store_true")
    parser.add_argument("--dump")
    args = parser.parse_args()
    kinds = args.kinds.split(",")
    lengths = [int(n) for n in args.lengths.split(",")]
    languages = Languages()

    packages = ((MANPAGES if "man" in kinds else []) + (LOHELP if "lohelp" in kinds else []) +
                (["gnome-user-docs"] if "gnomehelp" in kinds else []) + (list(FORTUNES) if "fortunes" in kinds else []))
    unpacked, versions = unpack(packages)
    docs = []
    for kind in kinds:
        rng = random.Random(kind)
        if kind == "man":
            texts = {}
            for package in MANPAGES:
                for locale, pieces in manpages(unpacked, package, rng).items():
                    texts.setdefault(locale, []).extend(pieces)
        else:
            texts = {"lohelp": lohelp, "gnomehelp": gnomehelp, "fortunes": fortunes}[kind](unpacked, rng)
        for locale, pieces in sorted(texts.items()):
            iso = languages.iso(locale)
            if iso is None:
                print(f"{kind}: no module for locale {locale}, left out", file=sys.stderr)
                continue
            for length in lengths:
                for text in documents(pieces, length, args.per_language, random.Random(f"{kind}/{locale}/{length}")):
                    docs.append({"text": text, "iso": iso, "kind": kind, "locale": locale, "length": length})
    docs_path = WORK / "docs.jsonl"
    docs_path.write_text("".join(json.dumps(d, ensure_ascii=False) + "\n" for d in docs), encoding="utf-8")

    answers, reliable = {}, {}
    for tool, extra in (("corvala-lid", []), ("corvala-lid --all", ["--all"])):
        answers[tool], reliable[tool] = identify(docs_path, extra)
    if not args.no_peers:
        peers = subprocess.run(["node", str(ROOT / "bench/peers/answers.mjs"), str(docs_path)], check=True,
                               capture_output=True, text=True)
        for line in peers.stdout.splitlines():
            for tool, iso in json.loads(line).items():
                answers.setdefault(tool, []).append(iso)
    tools = list(answers)

    print("packages: " + ", ".join(f"{p} {v}" for p, v in versions.items()))
    print(f"top-1 accuracy %, up to {args.per_language} documents per language, kind and length")
    print("| text | languages | characters | documents | " + " | ".join(tools) + " |")
    print("|---|---:|---:|---:|" + "---:|" * len(tools))
    for kind in kinds:
        for length in lengths:
            rows = [i for i, d in enumerate(docs) if d["kind"] == kind and d["length"] == length]
            count = len({docs[i]["locale"] for i in rows})
            cells = [f"{100 * sum(fold(answers[t][i]) == fold(docs[i]['iso']) for i in rows) / max(1, len(rows)):.1f}"
                     for t in tools]
            print(f"| {KINDS[kind]} | {count} | {length} | {len(rows)} | " + " | ".join(cells) + " |")
    for tool in ("corvala-lid", "corvala-lid --all"):
        trusted = [i for i, flag in enumerate(reliable[tool]) if flag]
        right = sum(fold(answers[tool][i]) == fold(docs[i]["iso"]) for i in trusted)
        print(f"{tool}: {len(trusted)} of {len(docs)} answers reliable, {100 * right / max(1, len(trusted)):.2f}% of them right")
    for tool in ("corvala-lid", "corvala-lid --all"):
        confusions = Counter((d["iso"], answers[tool][i]) for i, d in enumerate(docs)
                             if fold(answers[tool][i]) != fold(d["iso"]))
        print(f"{tool}, main confusions (true -> answer): " +
              ", ".join(f"{a}->{b} {n}" for (a, b), n in confusions.most_common(15)))
    if args.by_language:
        print("\n| text | language | " + " | ".join(tools) + " |")
        print("|---|---|" + "---:|" * len(tools))
        for kind, locale in sorted({(d["kind"], d["locale"]) for d in docs}):
            rows = [i for i, d in enumerate(docs) if d["kind"] == kind and d["locale"] == locale]
            cells = [f"{100 * sum(fold(answers[t][i]) == fold(docs[i]['iso']) for i in rows) / len(rows):.0f}"
                     for t in tools]
            print(f"| {KINDS[kind]} | {locale} | " + " | ".join(cells) + " |")
    if args.dump:
        with open(args.dump, "w", encoding="utf-8") as out:
            for i, d in enumerate(docs):
                out.write(json.dumps({**d, "answers": {t: answers[t][i] for t in tools},
                                      "reliable": {t: reliable[t][i] for t in reliable}}, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
