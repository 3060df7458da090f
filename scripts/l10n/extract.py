#!/usr/bin/env python3
"""Extracts running text from the user-interface translations that Debian
ships for two large applications: the browser's language packs
(firefox-esr-l10n-*, Fluent .ftl and .properties files inside an .xpi) and
the office suite's message catalogs (libreoffice-l10n-*, gettext .mo files).

usage: extract.py PACKAGES_DIR OUT_DIR
PACKAGES_DIR holds one unpacked package per folder, named after the package
(dpkg-deb -x); OUT_DIR receives SOURCE/LOCALE.txt, one translated string per
line, in catalog order, each string once.

Only the words a user reads are kept: keys, comments, markup, placeholders,
access keys and strings left in English are dropped.
"""

import html
import re
import struct
import sys
import zipfile
from pathlib import Path

# Text per source and locale; more adds little to a trigram profile of a few
# thousand entries and keeps the committed data small.
MAX_BYTES = 300_000

# Fluent attributes that hold no running text.
SKIPPED_ATTRIBUTES = {"accesskey", "commandkey", "key", "style", "width", "height", "keycode", "modifiers"}

PLACEABLE = re.compile(r"\{[^{}]*\}")
MARKUP = re.compile(r"<[^<>]*>")
PRINTF = re.compile(r"%(\d+\$)?[-+ #0]*\d*(\.\d+)?[lh]*[sSdiufFxXcp@]|%\d+|#\d+")
OFFICE_VARIABLE = re.compile(r"\$\([A-Za-z0-9_]+\)|%[A-Z][A-Z0-9_]+%?|\$[A-Z][A-Z0-9_]+\$?")
URL = re.compile(r"\b(?:https?|ftp)://\S+|\bwww\.\S+")
ESCAPE = re.compile(r"\\[nrt]")
SPACE = re.compile(r"\s+")
LETTER = re.compile(r"[^\W\d_]")


def clean(text: str) -> str:
    """The readable words of one string, or "" when nothing is left."""
    text = html.unescape(MARKUP.sub(" ", text))
    text = PLACEABLE.sub(" ", text)
    text = URL.sub(" ", text)
    text = OFFICE_VARIABLE.sub(" ", text)
    text = PRINTF.sub(" ", text)
    text = ESCAPE.sub(" ", text)
    text = text.replace("~", "").replace("&", "")
    text = text.replace("\\u00a0", " ").replace("\u00a0", " ")
    text = SPACE.sub(" ", text).strip()
    # Parenthesised access keys: "Datei (_F)", "(&F)", "(~F)".
    text = re.sub(r"\s*\(_?[A-Za-z0-9]\)", "", text).replace("_", " ").strip()
    return text if LETTER.search(text) else ""


# --- the browser's language packs ---

def fluent_strings(source: str):
    """Values and attribute values of a Fluent file; selector variants each."""
    current_attribute = None
    for raw in source.splitlines():
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        line = raw.strip()
        if not raw[0].isspace():
            # A new message or term: "id = value".
            current_attribute = None
            key, sep, value = raw.partition("=")
            if not sep or key.strip().startswith("-"):
                current_attribute = "term" if sep else None
                continue
            yield value
            continue
        if line.startswith("."):
            name, _, value = line[1:].partition("=")
            current_attribute = name.strip()
            if current_attribute not in SKIPPED_ATTRIBUTES:
                yield value
            continue
        if current_attribute in SKIPPED_ATTRIBUTES or current_attribute == "term":
            continue
        # A variant "[one] text" / "*[other] text", or a continuation line.
        line = re.sub(r"^\*?\[[^\]]*\]", "", line)
        if line.startswith("}"):
            continue
        yield line


def properties_strings(source: str):
    for raw in source.splitlines():
        line = raw.strip()
        if not line or line.startswith(("#", "!")):
            continue
        key, sep, value = line.partition("=")
        if not sep or key.strip().endswith(("accesskey", ".key", "commandkey", ".keycode")):
            continue
        value = value.encode("utf-8", "surrogatepass").decode("unicode_escape", "ignore") \
            if "\\u" in value else value
        # Plural forms are separated by semicolons.
        yield from value.split(";")


def browser_strings(package: Path):
    for xpi in sorted(package.rglob("*.xpi")):
        with zipfile.ZipFile(xpi) as archive:
            for name in sorted(archive.namelist()):
                if name.endswith(".ftl"):
                    yield from fluent_strings(archive.read(name).decode("utf-8", "replace"))
                elif name.endswith(".properties"):
                    yield from properties_strings(archive.read(name).decode("utf-8", "replace"))


def browser_catalogs(package: Path, locale: str):
    """(locale, strings): a language pack holds one locale."""
    yield locale, browser_strings(package)


# --- the office suite's message catalogs ---

def mo_pairs(data: bytes):
    """(original, translation) pairs of a gettext .mo file."""
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    count, originals, translations = struct.unpack(order + "3I", data[8:20])
    for i in range(count):
        olen, ooff = struct.unpack(order + "2I", data[originals + 8 * i: originals + 8 * i + 8])
        tlen, toff = struct.unpack(order + "2I", data[translations + 8 * i: translations + 8 * i + 8])
        original = data[ooff:ooff + olen].decode("utf-8", "replace")
        translation = data[toff:toff + tlen].decode("utf-8", "replace")
        if not original:
            continue  # the catalog's header
        yield original.split("\x04")[-1], translation


def office_strings(mos):
    for mo in mos:
        for original, translation in mo_pairs(mo.read_bytes()):
            originals = set(original.split("\x00"))
            for form in translation.split("\x00"):
                if form and form not in originals:
                    yield form


def office_catalogs(package: Path, locale: str):
    """(locale, strings) for each catalog folder of the package. A package
    may ship the language in a second script too (Serbian's holds sr and
    sr@latin): that folder is a locale of its own, named as the folder in
    lower case, so each script trains its own module."""
    folders = {}
    for mo in sorted(package.rglob("*.mo")):
        folders.setdefault(mo.parent.parent.name, []).append(mo)
    for name, mos in sorted(folders.items()):
        own = len(folders) == 1 or name.lower() == locale
        yield (locale if own else name.lower()), office_strings(mos)


# --- locales and output ---

def package_locale(package: Path, prefix: str) -> str:
    return package.name[len(prefix):]


def unique_clean(strings, english: set) -> list:
    seen, kept = set(), []
    for s in strings:
        text = clean(s)
        if text and text not in seen and text not in english:
            seen.add(text)
            kept.append(text)
    return kept


def capped(lines: list) -> str:
    """At most MAX_BYTES, taken evenly across the catalog so every part of
    the interface is represented."""
    total = sum(len(l.encode()) + 1 for l in lines)
    step = max(1, -(-total // MAX_BYTES))
    out, size = [], 0
    for line in lines[::step]:
        size += len(line.encode()) + 1
        if size > MAX_BYTES:
            break
        out.append(line)
    return "".join(l + "\n" for l in out)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    packages, out = Path(sys.argv[1]), Path(sys.argv[2])
    sources = [
        ("firefox", "firefox-esr-l10n-", browser_catalogs, ("en-gb", "en-ca")),
        ("libreoffice", "libreoffice-l10n-", office_catalogs, ("en-gb", "en-za")),
    ]
    for source, prefix, catalogs, english_locales in sources:
        folders = sorted(p for p in packages.glob(prefix + "*") if p.is_dir())
        # The browser's English is only in its British and Canadian packs;
        # a string that reads the same there was left untranslated.
        english = set()
        if source == "firefox":
            for folder in folders:
                if package_locale(folder, prefix) in english_locales:
                    for _, strings in catalogs(folder, package_locale(folder, prefix)):
                        english.update(clean(s) for s in strings)
        (out / source).mkdir(parents=True, exist_ok=True)
        for folder in folders:
            for locale, strings in catalogs(folder, package_locale(folder, prefix)):
                skip = set() if locale in english_locales else english
                lines = unique_clean(strings, skip)
                if not lines:
                    continue
                text = capped(lines)
                (out / source / f"{locale}.txt").write_text(text, encoding="utf-8")
                print(f"{source}/{locale}: {len(lines)} strings, {len(text.encode())} bytes kept", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
