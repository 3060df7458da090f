#!/usr/bin/python3
"""Identifies the language of every document of a JSON-lines corpus with Dask
distributed: one Identifier per worker process, loaded once, and output
JSON-lines partitions with the fields corvala-lid adds (lang, name, score,
reliable, and with --top the candidates).

    /usr/bin/python3 examples/dask_identify.py corpus.jsonl out/           # LocalCluster
    /usr/bin/python3 examples/dask_identify.py corpus.jsonl out/ --scheduler tcp://host:8786

Every input line gives exactly one output line; out/part-00000.jsonl, ... keep
the input order when read in name order.
"""

import argparse
import json
import os
import sys

import dask.bag as db
from dask.distributed import Client, LocalCluster, progress

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bindings", "python"))
import corvala_langid  # noqa: E402

_identifier = None  # one per worker process, loaded on first use


def _worker_identifier(modules, use_all):
    global _identifier
    if _identifier is None:
        identifier = corvala_langid.Identifier()
        if use_all:
            identifier.load_all(modules)
        else:
            identifier.load_default(modules)
        _identifier = identifier
    return _identifier


def parse_line(line, field):
    """The record, its text and what is wrong with the line, as corvala-lid reads it."""
    if not line.strip():
        return {}, "", None  # an empty document
    try:
        record = json.loads(line)
    except ValueError:
        return {}, "", "malformed JSON"
    if not isinstance(record, dict):
        return {}, "", "not a JSON object"
    if field not in record:
        return record, "", f'no "{field}" field'
    if not isinstance(record[field], str):
        return record, "", f'the "{field}" field is not a string'
    return record, record[field], None


def identify_partition(lines, field, top, modules, use_all):
    identifier = _worker_identifier(modules, use_all)
    out = []
    for line in lines:
        record, text, problem = parse_line(line.rstrip("\n"), field)
        candidates = identifier.identify(text, top=4) if text else []
        verdict = corvala_langid.judge(text, candidates)
        verdict["score"] = corvala_langid.json_score(verdict["score"])
        record.update(verdict)
        if top:
            record["candidates"] = [
                {"name": c.name, "iso639_3": c.iso639_3, "id": c.id, "score": corvala_langid.json_score(c.score)}
                for c in candidates[:top]
            ]
        if problem:
            record["error"] = problem
        out.append(json.dumps(record, ensure_ascii=False, separators=(",", ":")))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("corpus", help="JSON-lines input")
    parser.add_argument("output", help="folder for the output partitions")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=2, help="LocalCluster worker processes")
    parser.add_argument("--field", default="text", help="the field that holds the text")
    parser.add_argument("--top", type=int, default=0, help="add the N best candidates (1-4)")
    parser.add_argument("--modules", help="module folder (default: the shipped modules)")
    parser.add_argument("--all", action="store_true", help="every shipped module, not only the default set")
    parser.add_argument("--blocksize", default="8MB", help="input bytes per partition")
    args = parser.parse_args()

    modules = args.modules or str(corvala_langid.default_modules_folder())
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        client = Client(LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True))
    try:
        lines = db.read_text(args.corpus, blocksize=args.blocksize)
        results = lines.map_partitions(identify_partition, args.field, args.top, modules, args.all)
        os.makedirs(args.output, exist_ok=True)
        written = results.to_textfiles(os.path.join(args.output, "part-*.jsonl"),
                                       name_function=lambda i: f"{i:05d}", compute=False)
        futures = client.compute(written)
        progress(futures)
        client.gather(futures)
        print(file=sys.stderr)
    finally:
        client.close()


if __name__ == "__main__":
    main()
