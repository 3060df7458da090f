"""The distributed corpus job: every input line comes out exactly once, with
the command-line tool's answer, also for lines that are not JSON or not
UTF-8, and also when a worker is killed in the middle of the job."""

import json
import os
import random
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
JOB = ROOT / "examples" / "dask_identify.py"


def make_corpus(path, samples, count, bad_every=0):
    random.seed(7)
    words = [w for s in samples for w in s.read_text(encoding="utf-8").split()]
    sources = [s.read_text(encoding="utf-8").split() for s in samples]
    bad_lines = [b'{"id": %d, "text": "Guten Tag \xff\xfe wie geht es Ihnen?"}',
                 b'{"id": %d, "text": "lone \\ud800 surrogate escape in a sentence"}',
                 b'{"id": %d, "text": 17}',
                 b'{"id": %d, "text": "truncated',
                 b'["id", %d]',
                 b'{"id": %d, "body": "no text field"}']
    with path.open("wb") as out:
        for i in range(count):
            if bad_every and i % bad_every == 0:
                out.write(bad_lines[(i // bad_every) % len(bad_lines)] % i + b"\n")
                continue
            source = sources[i % len(sources)]
            start = random.randrange(len(source))
            text = " ".join(source[start:start + random.randint(1, 12)])
            if i % 997 == 0:
                text = " ".join(random.choice(words) for _ in range(5))
            out.write((json.dumps({"id": i, "text": text}, ensure_ascii=False) + "\n").encode("utf-8"))


def read_parts(output):
    """The parts in name order; each must end with a newline."""
    lines = []
    for part in sorted(output.glob("part-*.jsonl")):
        data = part.read_bytes()
        assert data == b"" or data.endswith(b"\n"), f"{part.name} does not end with a newline"
        lines.extend(data.decode("utf-8", "surrogateescape").splitlines())
    return lines


def parsed(lines):
    """The records, so that scores compare as numbers however they are printed."""
    return [json.loads(line) for line in lines]


def tool_lines(tool, corpus):
    run = subprocess.run([tool, "identify", "--jsonl", "-j", "2"], stdin=corpus.open("rb"), capture_output=True)
    return run.stdout.decode("utf-8", "surrogateescape").splitlines()


def test_every_line_once_in_order_with_the_tools_answer(tmp_path, tool, samples):
    corpus = tmp_path / "corpus.jsonl"
    make_corpus(corpus, samples, 100_000)
    output = tmp_path / "out"
    subprocess.run([sys.executable, str(JOB), str(corpus), str(output), "--workers", "2", "--blocksize", "1MB"],
                   check=True)
    assert len(list(output.glob("part-*.jsonl"))) > 1
    assert parsed(read_parts(output)) == parsed(tool_lines(tool, corpus))


def test_bad_lines_cost_only_themselves(tmp_path, tool, samples):
    corpus = tmp_path / "corpus.jsonl"
    make_corpus(corpus, samples, 3_000, bad_every=7)
    output = tmp_path / "out"
    subprocess.run([sys.executable, str(JOB), str(corpus), str(output), "--workers", "2", "--blocksize", "32KB",
                    "--top", "2"], check=True)
    ours = read_parts(output)
    run = subprocess.run([tool, "identify", "--jsonl", "--top", "2"], stdin=corpus.open("rb"), capture_output=True)
    assert parsed(ours) == parsed(run.stdout.decode("utf-8", "surrogateescape").splitlines())
    errors = [json.loads(line).get("error") for line in ours]
    assert sum(error is not None for error in errors) == len(range(0, 3_000, 7))
    assert {"malformed JSON", "not a JSON object", 'no "text" field', 'the "text" field is not a string'} \
        <= set(errors)


def test_spans_equal_the_tools(tmp_path, tool, samples):
    random.seed(11)
    paragraphs = [s.read_text(encoding="utf-8").replace("\n", " ") for s in samples]
    corpus = tmp_path / "corpus.jsonl"
    with corpus.open("w", encoding="utf-8") as out:
        for i in range(300):
            text = " ".join(random.sample(paragraphs, random.randint(1, 3)))
            out.write(json.dumps({"id": i, "text": text}, ensure_ascii=False) + "\n")
        out.write('{"id": 300, "text": 17}\n')
    output = tmp_path / "out"
    subprocess.run([sys.executable, str(JOB), str(corpus), str(output), "--workers", "2", "--blocksize", "64KB",
                    "--spans"], check=True)
    run = subprocess.run([tool, "identify", "--jsonl", "--spans"], stdin=corpus.open("rb"), capture_output=True)
    ours = parsed(read_parts(output))
    assert ours == parsed(run.stdout.decode("utf-8").splitlines())
    assert sum(len(record["spans"]) > 1 for record in ours) > 100, "mixed documents give several runs"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    """A scheduler and `workers` worker processes on this machine, each
    started with `env`; stopped on leaving."""

    def __init__(self, tmp_path, workers, env):
        self.address = f"tcp://127.0.0.1:{free_port()}"
        self.scheduler = subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
             "--port", self.address.rsplit(":", 1)[1], "--no-dashboard"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.workers = [subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_worker", self.address, "--nthreads", "1", "--no-dashboard",
             "--local-directory", str(tmp_path / f"worker{i}")],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for i in range(workers)]

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        for process in self.workers + [self.scheduler]:
            process.kill()
            process.wait()


def package_env():
    return dict(os.environ, PYTHONPATH=str(ROOT / "bindings" / "python"), PYTHONDONTWRITEBYTECODE="1")


def test_a_killed_worker_loses_nothing(tmp_path, tool, samples):
    corpus = tmp_path / "corpus.jsonl"
    make_corpus(corpus, samples, 200_000)
    output = tmp_path / "out"
    env = package_env()
    with Cluster(tmp_path, 3, env) as cluster:
        job = subprocess.Popen([sys.executable, str(JOB), str(corpus), str(output), "--scheduler", cluster.address,
                                "--blocksize", "256KB"], env=env, stderr=subprocess.DEVNULL)
        # Kill one worker once the job has written its first parts.
        while job.poll() is None and len(list(output.glob("part-*.jsonl"))) < 3:
            time.sleep(0.05)
        assert job.poll() is None, "the job ended before a worker could be killed"
        cluster.workers[0].send_signal(signal.SIGKILL)
        assert job.wait(timeout=600) == 0
    assert parsed(read_parts(output)) == parsed(tool_lines(tool, corpus))


def test_a_worker_without_the_package_is_reported(tmp_path, samples):
    corpus = tmp_path / "corpus.jsonl"
    make_corpus(corpus, samples, 100)
    bare = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "CORVALA_LANGID_LIBRARY")}
    with Cluster(tmp_path, 1, bare) as cluster:
        job = subprocess.run([sys.executable, str(JOB), str(corpus), str(tmp_path / "out"), "--scheduler",
                              cluster.address], env=package_env(), capture_output=True, text=True, timeout=300)
    assert job.returncode != 0
    assert "worker tcp://" in job.stderr and "corvala_langid" in job.stderr, job.stderr
