import json
import struct
import subprocess
import threading

import pytest

import corvala_langid
from corvala_langid import Identifier, ModuleFormatError, ModuleOpenError


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def test_results_equal_the_command_line_tool(tool, samples):
    with Identifier() as identifier:
        identifier.load_default()
        for sample in samples:
            text = sample.read_text(encoding="utf-8")
            ours = identifier.identify(text, top=4)
            theirs = json.loads(subprocess.run([tool, "identify", "--json", "--top", "4", str(sample)],
                                               capture_output=True, text=True, check=True).stdout)
            assert [(c.name, c.iso639_3, c.id) for c in ours] == \
                [(c["name"], c["iso639_3"], c["id"]) for c in theirs["candidates"]], sample.name
            assert [f32(c.score) for c in ours] == [f32(c["score"]) for c in theirs["candidates"]]
            verdict = corvala_langid.judge(text, ours)
            assert (verdict["lang"], verdict["reliable"]) == (theirs["lang"], theirs["reliable"]), sample.name


def test_bad_modules_raise_the_right_exceptions(tmp_path):
    broken = tmp_path / "broken.lid"
    broken.write_bytes(b"x" * 150)
    with Identifier() as identifier:
        with pytest.raises(ModuleOpenError, match="-11"):
            identifier.open_language(tmp_path / "missing.lid")
        with pytest.raises(ModuleFormatError, match="broken.lid"):
            identifier.open_language(broken)
        assert identifier.identify("nothing is loaded here at all") == []


def test_open_and_close_languages():
    folder = corvala_langid.default_modules_folder()
    with Identifier() as identifier:
        name, language_id = identifier.open_language(folder / "english.lid")
        assert name == "English" and language_id > 0
        identifier.open_language(folder / "german.lid")
        best = identifier.identify("the house of the people", top=4)[0]
        assert (best.name, best.iso639_3) == ("English", "eng")  # the code comes from the module's header
        identifier.close_language(id=language_id)
        assert [c.name for c in identifier.identify("the house of the people")] == ["German"]
        identifier.close_language(name="German")
        assert identifier.identify("the house of the people") == []
        with pytest.raises(ValueError):
            identifier.close_language()
    with pytest.raises(ValueError, match="closed"):
        identifier.identify("text")


def test_threads_with_their_own_identifiers_agree(samples):
    texts = [s.read_text(encoding="utf-8") for s in samples] * 10
    with Identifier() as reference:
        reference.load_default()
        expected = [reference.identify(t) for t in texts]
    results = [None] * 8

    def work(index):
        with Identifier() as identifier:
            identifier.load_default()
            results[index] = [identifier.identify(t) for t in texts]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(result == expected for result in results)
