"""The distributed corpus job on a 2-worker LocalCluster: every input
document comes out exactly once, with the command-line tool's answer."""

import json
import random
import struct
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]


def make_corpus(path, samples, count):
    random.seed(7)
    words = [w for s in samples for w in s.read_text(encoding="utf-8").split()]
    sources = [s.read_text(encoding="utf-8").split() for s in samples]
    with path.open("w", encoding="utf-8") as out:
        for i in range(count):
            source = sources[i % len(sources)]
            start = random.randrange(len(source))
            text = " ".join(source[start:start + random.randint(1, 12)])
            if i % 997 == 0:
                text = " ".join(random.choice(words) for _ in range(5))
            out.write(json.dumps({"id": i, "text": text}, ensure_ascii=False) + "\n")


def test_every_document_once_with_the_tools_answer(tmp_path, tool, samples):
    corpus = tmp_path / "corpus.jsonl"
    make_corpus(corpus, samples, 100_000)
    output = tmp_path / "out"
    subprocess.run([sys.executable, str(ROOT / "examples" / "dask_identify.py"), str(corpus), str(output),
                    "--workers", "2", "--blocksize", "1MB"], check=True)
    ours = {}
    for part in sorted(output.glob("part-*.jsonl")):
        for line in part.read_text(encoding="utf-8").splitlines():
            record = json.loads(line)
            assert record["id"] not in ours, f"document {record['id']} twice"
            ours[record["id"]] = record
    assert len(ours) == 100_000

    tool_output = subprocess.run([tool, "identify", "--jsonl", "-j", "2"], stdin=corpus.open("rb"),
                                 capture_output=True, check=True).stdout.decode("utf-8").splitlines()
    assert len(tool_output) == 100_000

    def f32(value):
        return struct.unpack("f", struct.pack("f", value))[0]

    for line in tool_output:
        theirs = json.loads(line)
        mine = ours[theirs["id"]]
        assert (mine["lang"], mine["name"], mine["reliable"]) == (theirs["lang"], theirs["name"], theirs["reliable"]), line
        assert f32(mine["score"]) == f32(theirs["score"])
