"""Identifying the text field of JSON lines, record by record, with the fields
and the error wording of `corvala-lid identify --jsonl`. Used by the Dask job
(examples/dask_identify.py) on every worker."""

import json
import os
import re
import threading
from typing import Dict, Iterable, List, Optional, Tuple

from ._identifier import Identifier, Result

_SURROGATE = re.compile("[\ud800-\udfff]")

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


def parse_line(line: str, field: str) -> Tuple[dict, Optional[str], Optional[str]]:
    """The record, its text and what is wrong with the line ("" text and no
    problem for an empty line). Invalid UTF-8, which reaches here as
    surrogate escapes, and lone surrogate escapes are malformed JSON."""
    if not line.strip(" \t\r"):
        return {}, "", None
    if _SURROGATE.search(line):
        return {}, None, "malformed JSON"
    try:
        record = json.loads(line)
    except ValueError:
        return {}, None, "malformed JSON"
    try:
        json.dumps(record, ensure_ascii=False).encode("utf-8")
    except UnicodeEncodeError:
        return {}, None, "malformed JSON"
    if not isinstance(record, dict):
        return {}, None, "not a JSON object"
    if field not in record:
        return record, None, f'no "{field}" field'
    if not isinstance(record[field], str):
        return record, None, f'the "{field}" field is not a string'
    return record, record[field], None


def annotate(record: dict, result: Optional[Result], top: int, problem: Optional[str]) -> str:
    """The output line: the record with lang, name, score, reliable, and with
    top the first `top` candidates, and error when the line had a problem."""
    if result is None:
        record.update(lang="und", name="", score=0.0, reliable=False)
    else:
        record.update(lang=result.language, name=result.name, score=result.score, reliable=result.reliable)
    if top:
        candidates = result.candidates[:top] if result is not None else ()
        record["candidates"] = [{"name": c.name, "iso639_3": c.iso639_3, "id": c.id, "score": c.score}
                                for c in candidates]
    if problem:
        record["error"] = problem
    return _SURROGATE.sub("\ufffd", json.dumps(record, ensure_ascii=False, separators=(",", ":")))


def identify_lines(lines: Iterable[str], field: str = "text", top: int = 0, modules: Optional[str] = None,
                   languages: str = "") -> List[str]:
    """One output line per input line (see annotate), in order. A line that
    cannot be read costs only itself: it is answered und with an error field."""
    identifier = worker_identifier(modules, languages)
    records, texts, problems = [], [], []
    for line in lines:
        record, text, problem = parse_line(line.rstrip("\n"), field)
        records.append(record)
        texts.append(text)
        problems.append(problem)
    readable = [i for i, text in enumerate(texts) if text is not None]
    results: List[Optional[Result]] = [None] * len(texts)
    for i, result in zip(readable, identifier.identify_many([texts[i] for i in readable])):
        results[i] = result
    return [annotate(record, result, top, problem) for record, result, problem in zip(records, results, problems)]


def write_part(lines: List[str], path: str) -> int:
    """Writes one output part, every line ending with a newline, and returns
    its line count. The part appears whole or not at all (written aside, then
    renamed), so a task run again after a lost worker leaves no torn file."""
    scratch = f"{path}.partial-{os.getpid()}"
    with open(scratch, "w", encoding="utf-8", newline="\n") as out:
        out.writelines(line + "\n" for line in lines)
    os.replace(scratch, path)
    return len(lines)
