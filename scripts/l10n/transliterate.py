"""Serbian is written in two scripts with a one-to-one spelling: every
Cyrillic letter has a fixed Latin letter or digraph (љ lj, њ nj, џ dž). A
source that translates Serbian only in Cyrillic teaches the Latin module
too, with its text spelt in Latin."""

CYRILLIC_TO_LATIN = dict(zip(
    "абвгдђежзијклљмнњопрстћуфхцчџш",
    "a b v g d đ e ž z i j k l lj m n nj o p r s t ć u f h c č dž š".split()))


def serbian_latin(text: str) -> str:
    """Serbian Cyrillic text in the Latin alphabet. A capital digraph is
    "Lj" before a lower-case letter or none, "LJ" in an upper-case word."""
    out = []
    for i, char in enumerate(text):
        lower = char.lower()
        latin = CYRILLIC_TO_LATIN.get(lower)
        if latin is None:
            out.append(char)
        elif char == lower:
            out.append(latin)
        elif len(latin) > 1 and text[i + 1:i + 2].isupper():
            out.append(latin.upper())
        else:
            out.append(latin[0].upper() + latin[1:])
    return "".join(out)


# module of one script -> (module of the other script, the spelling there)
COUNTERPARTS = {"serbian-cyrillic.lid": ("serbian-latin.lid", serbian_latin)}


def with_counterparts(by_file: dict) -> dict:
    """translations() plus, for a source that teaches a module of one script
    but not its counterpart, that source's text spelt in the other script."""
    out = {file: list(texts) for file, texts in by_file.items()}
    for file, (other, spell) in COUNTERPARTS.items():
        taught = {source for source, _, _ in out.get(other, [])}
        for source, description, text in by_file.get(file, []):
            if source not in taught:
                out.setdefault(other, []).append((source, f"{description} (transliterated)", spell(text)))
        out.get(other, []).sort(key=lambda entry: entry[0])  # a fixed order: by source
    return out
