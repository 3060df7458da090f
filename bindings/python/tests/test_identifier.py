import json
import os
import subprocess
import sys
import threading
from pathlib import Path

import pytest

import corvala_langid
from corvala_langid import (Catalog, Identifier, ModuleFormatError, ModuleOpenError, UnknownLanguageError)

PACKAGE_PARENT = str(Path(corvala_langid.__file__).resolve().parents[1])


def tool_json(tool, text, *options):
    out = subprocess.run([tool, "identify", "--json", "--top", "4", *options], input=text.encode("utf-8"),
                         capture_output=True, check=False).stdout
    return json.loads(out)


def as_tool_fields(result):
    return {"lang": result.language, "name": result.name, "score": result.score, "reliable": result.reliable,
            "candidates": [{"name": c.name, "iso639_3": c.iso639_3, "id": c.id, "score": c.score}
                           for c in result.candidates]}


def documents(samples):
    """Whole sample texts, and pieces of them from a few words to a paragraph."""
    for sample in samples:
        text = sample.read_text(encoding="utf-8")
        yield sample.name, text
        words = text.split()
        for size in (1, 3, 8, 40):
            yield f"{sample.name}[{size} words]", " ".join(words[:size])


def test_answers_equal_the_tools_one_by_one_and_in_a_batch(tool, samples):
    cases = list(documents(samples))
    identifier = Identifier()
    batch = identifier.identify_many([text for _, text in cases])
    for (label, text), batched in zip(cases, batch):
        theirs = tool_json(tool, text)
        theirs.pop("input", None)
        assert as_tool_fields(identifier.identify(text)) == theirs, label
        assert as_tool_fields(batched) == theirs, label
        assert as_tool_fields(corvala_langid.identify(text)) == theirs, label


def as_tool_spans(found):
    return {"reliable": found.document.reliable,
            "spans": [{"byte_start": s.byte_start, "byte_end": s.byte_end, "char_start": s.char_start,
                       "char_end": s.char_end, "lang": s.language, "name": s.name, "score": s.score,
                       "reliable": s.reliable} for s in found.spans],
            "languages": [{"lang": l.language, "name": l.name, "share": l.share} for l in found.languages]}


def test_spans_equal_the_tools_and_slice_the_text(tool, samples):
    texts = {sample.stem: sample.read_text(encoding="utf-8") for sample in samples}
    cases = [texts["english"] + "\n" + texts["german"], texts["russian"] + " " + texts["english"],
             texts["french"] + texts["chinese"] + texts["spanish"], texts["italian"], "Hallo", ""]
    identifier = Identifier()
    for text in cases:
        found = identifier.spans(text)
        theirs = tool_json(tool, text, "--spans")
        assert as_tool_spans(found) == {key: theirs[key] for key in ("reliable", "spans", "languages")}, text[:40]
        assert found == corvala_langid.spans(text)
        data = text.encode("utf-8")
        for span in found.spans:
            assert text[span.char_start:span.char_end].encode("utf-8") == data[span.byte_start:span.byte_end]
    mixed = identifier.spans(cases[0])
    assert [s.language for s in mixed.spans] == ["eng", "deu"] and mixed.mixed and not mixed.document.reliable
    assert identifier.spans("").spans == () and identifier.spans(b"").languages == ()
    with pytest.raises(TypeError):
        identifier.spans(5)


def test_languages_are_chosen_by_any_code():
    catalog = Catalog()
    chinese = [language for language in catalog if language.name.startswith("Chinese")]
    assert len(Identifier("zho").open_languages("zho")) == len(chinese)
    cases = {"de": {"deu"}, "deu": {"deu"}, "de-1901": {"deu"}, "german.lid": {"deu"}, "nor": {"nob", "nno"},
             ("eng", "fra"): {"eng", "fra"}}
    for codes, expected in cases.items():
        assert {language.iso639_3 for language in Identifier(load=False).open_languages(codes)} == expected, codes
    with pytest.raises(UnknownLanguageError, match="xx"):
        Identifier("eng,xx")
    result = Identifier(["nob", "nno", "dan"]).identify("Jeg heter Kari og bor i en liten by ved sjøen i Norge.")
    assert {c.iso639_3 for c in result.candidates} <= {"nob", "nno", "dan"}


def test_empty_text_gives_no_candidates_and_bytes_are_accepted():
    identifier = Identifier()
    empty = identifier.identify("")
    assert (empty.language, empty.score, empty.reliable, empty.candidates) == ("und", 0.0, False, ())
    assert identifier.identify_many([]) == []
    text = "Der Ausschuss wird sich nächste Woche erneut treffen, um den Haushalt zu besprechen."
    assert identifier.identify(text.encode("utf-8")) == identifier.identify(text)
    broken = identifier.identify(b"Der Ausschuss \xff wird sich erneut treffen, um den Haushalt zu besprechen.")
    assert broken.invalid_utf8 and broken.language == "deu"
    assert identifier.identify("Der Ausschuss \ud800 wird sich erneut treffen.").invalid_utf8


def test_bad_argument_types_raise_type_error():
    identifier = Identifier()
    for call in (lambda: identifier.identify(5), lambda: identifier.identify(None),
                 lambda: identifier.identify_many("one text"), lambda: identifier.identify_many([b"ok", 3]),
                 lambda: identifier.open_module(None), lambda: Identifier(languages=5),
                 lambda: Identifier(languages=["eng", None]), lambda: Catalog(modules=3)):
        with pytest.raises(TypeError):
            call()


def test_bad_modules_raise_the_right_exceptions(tmp_path):
    broken = tmp_path / "broken.lid"
    broken.write_bytes(b"x" * 150)
    with Identifier(load=False) as identifier:
        with pytest.raises(ModuleOpenError, match="-11"):
            identifier.open_module(tmp_path / "missing.lid")
        with pytest.raises(ModuleFormatError, match="broken.lid"):
            identifier.open_module(broken)
        assert identifier.identify("nothing is loaded here at all").candidates == ()
        assert identifier.open_module(Catalog().folder / "english.lid") == "English"
        assert identifier.identify("the house of the people is on the hill").language == "eng"
    with pytest.raises(ValueError, match="closed"):
        identifier.identify("text")


def run_python(code, **environment):
    env = {k: v for k, v in os.environ.items() if not k.startswith("CORVALA_")}
    env.update(environment, PYTHONPATH=PACKAGE_PARENT, PYTHONDONTWRITEBYTECODE="1")
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd="/")


def test_the_library_named_by_the_environment_must_exist(tmp_path):
    missing = tmp_path / "libcorvala-language.so"
    run = run_python("import corvala_langid; corvala_langid.identify('text')", CORVALA_LANGID_LIBRARY=str(missing))
    assert run.returncode != 0
    assert "FileNotFoundError" in run.stderr and str(missing) in run.stderr


def test_the_library_is_found_next_to_the_package(tmp_path):
    library = Path(os.environ["CORVALA_LANGID_LIBRARY"])
    package = tmp_path / "site" / "corvala_langid"
    package.mkdir(parents=True)
    for source in Path(corvala_langid.__file__).parent.glob("*.py"):
        (package / source.name).write_bytes(source.read_bytes())
    (package / "libcorvala-language.so").symlink_to(library)
    env = {k: v for k, v in os.environ.items() if not k.startswith("CORVALA_")}
    env.update(PYTHONPATH=str(tmp_path / "site"), PYTHONDONTWRITEBYTECODE="1")
    code = "import corvala_langid._library as l; print(l.find_library()[0])"
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd="/")
    assert out.stdout.strip() == str(package / "libcorvala-language.so"), out.stderr


def test_threads_with_their_own_identifiers_agree(samples):
    texts = [s.read_text(encoding="utf-8") for s in samples] * 10
    expected = Identifier().identify_many(texts)
    results = [None] * 8

    def work(index):
        with Identifier() as identifier:
            results[index] = identifier.identify_many(texts)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(result == expected for result in results)
