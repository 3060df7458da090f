#!/usr/bin/python3
"""Identifies the language of every document of a JSON-lines corpus with Dask
distributed and writes JSON-lines parts with the fields corvala-lid adds
(lang, name, score, reliable, with --top the candidates, and with --spans the
runs of one language and each language's share).

    /usr/bin/python3 examples/dask_identify.py corpus.jsonl out/           # LocalCluster
    /usr/bin/python3 examples/dask_identify.py corpus.jsonl out/ --scheduler tcp://host:8786

Every input line gives exactly one output line; out/part-00000.jsonl, ... keep
the input order when read in name order, and each ends with a newline, so
`cat out/part-*` is the whole output. A line that is not JSON, not UTF-8, or
has no text field is answered und with an "error" field, as the tool does.
Each worker process creates its identifier once (corvala_langid.jsonlines)
and finds the modules itself; the input and output paths must be readable
and writable by every worker (shared storage on a real cluster).
"""

import argparse
import os
import sys

import dask
import dask.bag as db
from dask.distributed import Client, LocalCluster, progress

# Run from a checkout without installing the package.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bindings", "python"))
import corvala_langid.jsonlines  # noqa: E402


def _probe_worker(modules):
    """Runs on each worker (sent by value): can it import the package and load the modules?"""
    try:
        import corvala_langid
        corvala_langid.Catalog(modules)
        return None
    except Exception as error:  # reported to the user, worker by worker
        return f"{type(error).__name__}: {error}"


def check_workers(client, modules):
    """Stops with a message naming every worker that cannot do the job."""
    client.wait_for_workers(1, timeout=120)
    problems = {worker: problem for worker, problem in client.run(_probe_worker, modules).items() if problem}
    if problems:
        for worker, problem in sorted(problems.items()):
            print(f"dask_identify: worker {worker}: {problem}", file=sys.stderr)
        sys.exit("dask_identify: install the corvala_langid package, its library and the modules on every worker")


def _ensure_folder(path):
    os.makedirs(path, exist_ok=True)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("corpus", help="JSON-lines input")
    parser.add_argument("output", help="folder for the output parts")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=2, help="LocalCluster worker processes")
    parser.add_argument("--field", default="text", help="the field that holds the text")
    parser.add_argument("--top", type=int, default=0, choices=range(0, 5), help="add the N best candidates (1-4)")
    parser.add_argument("--modules", help="module folder as the workers see it (default: the shipped modules)")
    parser.add_argument("--languages", default="", help="only these languages (codes, comma-separated)")
    parser.add_argument("--all", action="store_true", help="every shipped module, not only the default set")
    parser.add_argument("--spans", action="store_true",
                        help="also the runs of one language in each text and each language's share")
    parser.add_argument("--blocksize", default="8MB", help="input bytes per partition")
    args = parser.parse_args()
    languages = "all" if args.all else args.languages

    if args.scheduler:
        client = Client(args.scheduler)
    else:
        client = Client(LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True))
    try:
        check_workers(client, args.modules)
        # Bytes that are not UTF-8 reach the parser as surrogate escapes and
        # cost only their line.
        lines = db.read_text(args.corpus, blocksize=args.blocksize, errors="surrogateescape")
        results = lines.map_partitions(corvala_langid.jsonlines.identify_lines, args.field, args.top,
                                       args.modules, languages, args.spans)
        # The folder is made where the parts are written, as well as here.
        client.run(_ensure_folder, args.output)
        _ensure_folder(args.output)
        writes = [dask.delayed(corvala_langid.jsonlines.write_part)(part, os.path.join(args.output, f"part-{i:05d}.jsonl"))
                  for i, part in enumerate(results.to_delayed())]
        futures = client.compute(writes)
        progress(futures)
        written = sum(client.gather(futures))
        print(f"\n{written} lines in {len(writes)} parts", file=sys.stderr)
    finally:
        client.close()


if __name__ == "__main__":
    main()
