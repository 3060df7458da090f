"""Identifying the text field of JSON lines, record by record, with the fields
and the error wording of `corvala-lid identify --jsonl`. Used by the Dask job
(examples/dask_identify.py) on every worker."""

import json
import os
import re
import threading
from typing import Dict, Iterable, List, Optional, Tuple

from ._identifier import Identifier, Result, Spans

# Bytes that are not UTF-8 reach here as surrogate escapes (U+DC80-U+DCFF);
# a lone surrogate escape in the JSON text decodes to U+D800-U+DFFF.
_UNDECODABLE = re.compile("[\udc80-\udcff]")
_SURROGATE = re.compile("[\ud800-\udfff]")
_ADDED = ("lang", "name", "score", "reliable", "candidates", "error", "input")

# One identifier per worker process and choice of modules, created on first
# use. It lives in this module, not in the job's __main__, so that workers
# import it instead of receiving a pickled copy with every task.
_identifiers: Dict[Tuple[Optional[str], str], Identifier] = {}
_identifiers_lock = threading.Lock()


def worker_identifier(modules: Optional[str], languages: str) -> Identifier:
    """The process's identifier for this modules folder (None: the shipped
    modules, found on the worker) and choice of languages ("" the default set)."""
    key = (modules, languages)
    with _identifiers_lock:
        identifier = _identifiers.get(key)
        if identifier is None:
            identifier = _identifiers[key] = Identifier(languages or None, modules)
    return identifier


class _Members(list):
    """An object's members in their order, duplicates kept."""


class Line:
    """One input line as `corvala-lid identify --jsonl` reads it: the text of
    the field, why it cannot be identified (problem), what was replaced to
    read it (warning), where the added fields go (the closing brace's index,
    or None), and a field the line has already that would be added (clash)."""

    def __init__(self, line: str, field: str):
        self.line, self.text, self.problem, self.warning = line, None, None, None
        self.brace, self.empty, self.clash, self.spans_clash = None, False, None, None
        if not line.strip(" \t\r"):
            self.text = ""
            return
        readable = _UNDECODABLE.sub("\ufffd", line)
        if readable != line:
            self.warning = "invalid UTF-8; undecodable bytes read as U+FFFD"
        try:
            # The first of duplicate keys counts, as in the tool.
            record = json.loads(readable, object_pairs_hook=_Members)
        except ValueError:
            self.problem, self.warning = "malformed JSON", None
            return
        if not isinstance(record, _Members):
            self.problem, self.warning = "not a JSON object", None
            return
        keys = [key for key, _ in record]
        self.empty = not keys
        self.clash = next((key for key in keys if key in _ADDED), None)
        self.spans_clash = next((key for key in keys if key in ("spans", "languages")), None)
        self.brace = line.rstrip(" \t\r\n").rfind("}")
        value = next((value for key, value in record if key == field), None)
        if field not in keys:
            self.problem = f'no "{field}" field'
        elif not isinstance(value, str):
            self.problem = f'the "{field}" field is not a string'
        else:
            self.text = _SURROGATE.sub("\ufffd", value)
            if self.text != value:
                escape = f'the "{field}" field holds an invalid escape, read as U+FFFD'
                self.warning = f"invalid UTF-8 and {escape}" if self.warning else escape


def _fields(result: Optional[Result], top: int, error: Optional[str], runs: Optional[Spans] = None,
            with_spans: bool = False) -> str:
    """The fields the tool adds, as JSON members without braces: with
    with_spans the runs of one language (`runs`, none for an unreadable line)
    and the shares too."""
    fields = {"lang": "und", "name": "", "score": 0, "reliable": False}
    if result is not None:
        fields.update(lang=result.language, name=result.name, score=result.score, reliable=result.reliable)
    if top:
        candidates = result.candidates[:top] if result is not None else ()
        fields["candidates"] = [{"name": c.name, "iso639_3": c.iso639_3, "id": c.id, "score": c.score}
                                for c in candidates]
    if with_spans:
        fields["spans"] = [{"byte_start": s.byte_start, "byte_end": s.byte_end, "char_start": s.char_start,
                            "char_end": s.char_end, "lang": s.language, "name": s.name, "score": s.score,
                            "reliable": s.reliable} for s in (runs.spans if runs else ())]
        fields["languages"] = [{"lang": l.language, "name": l.name, "share": l.share}
                               for l in (runs.languages if runs else ())]
    if error:
        fields["error"] = error
    return json.dumps(fields, ensure_ascii=False, separators=(",", ":"))[1:-1]


def annotate(line: Line, result: Optional[Result], top: int, runs: Optional[Spans] = None,
             with_spans: bool = False) -> str:
    """The output line: the input line with lang, name, score, reliable (and
    candidates with top, error when something was wrong) added before its
    closing brace, every input byte kept; a line that is not an object gets a
    new object holding it as "input". A line that already has one of the
    added fields is passed through as it came."""
    if line.clash is not None or (with_spans and line.spans_clash is not None):
        return line.line
    error = line.problem or line.warning
    if line.brace is not None:
        return line.line[:line.brace] + ("" if line.empty else ",") + _fields(result, top, error, runs, with_spans) + line.line[line.brace:]
    member = "" if not line.line else "," + json.dumps({"input": _UNDECODABLE.sub("\ufffd", line.line)},
                                                        ensure_ascii=False, separators=(",", ":"))[1:-1]
    return "{" + _fields(result, top, error, runs, with_spans) + member + "}"


def identify_lines(lines: Iterable[str], field: str = "text", top: int = 0, modules: Optional[str] = None,
                   languages: str = "", spans: bool = False) -> List[str]:
    """One output line per input line (see annotate), in order, with spans
    the runs of one language too. A line that cannot be read costs only
    itself: it is answered und with an error field."""
    identifier = worker_identifier(modules, languages)
    parsed = [Line(line.rstrip("\n").removesuffix("\r"), field) for line in lines]
    readable = [i for i, line in enumerate(parsed) if line.text is not None]
    results: List[Optional[Result]] = [None] * len(parsed)
    runs: List[Optional[Spans]] = [None] * len(parsed)
    if spans:
        for i in readable:
            runs[i] = identifier.spans(parsed[i].text)
            results[i] = runs[i].document
    else:
        for i, result in zip(readable, identifier.identify_many([parsed[i].text for i in readable])):
            results[i] = result
    return [annotate(line, result, top, found, spans) for line, result, found in zip(parsed, results, runs)]


def write_part(lines: List[str], path: str) -> int:
    """Writes one output part, every line ending with a newline, and returns
    its line count. The part appears whole or not at all (written aside, then
    renamed), so a task run again after a lost worker leaves no torn file."""
    scratch = f"{path}.partial-{os.getpid()}"
    # Undecodable input bytes, held as surrogate escapes, go out as they came.
    with open(scratch, "w", encoding="utf-8", errors="surrogateescape", newline="\n") as out:
        out.writelines(line + "\n" for line in lines)
    os.replace(scratch, path)
    return len(lines)
