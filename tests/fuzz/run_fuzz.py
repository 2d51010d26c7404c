#!/usr/bin/python3.11
"""Mutation fuzzing of the inputs Plexora reads from outside: session files (node-graph loader),
sessions and scripts (converter), wrapper settings and metadata caches (binder).

    /usr/bin/python3.11 tests/fuzz/run_fuzz.py all --seconds 600

runs the three kinds side by side (one core each) for ten minutes. Each kind feeds mutated inputs
to a worker process, one at a time under a watchdog; a worker that dies is a crash, one that does
not answer in time is a hang, and the worker itself reports unclean errors, changed state, invalid
scripts, injected code and broken limits. Findings are kept as files under --out; the exit status
is 1 when anything was found. Needs a build (scripts/build); the session kind builds its driver.
"""
import argparse
import json
import os
import pathlib
import random
import select
import subprocess
import sys
import time
from concurrent.futures import ProcessPoolExecutor

import mutate

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
GOOD = {"ok", "refused"}


class Kind:
    def __init__(self, name, command, seeds, expand, protected=lambda path: False, timeout=15.0, env=None):
        self.name, self.command, self.seeds, self.expand = name, command, seeds, expand
        self.protected, self.timeout, self.env = protected, timeout, env


def if_else_statement(path):
    # If/else conditions are user expressions by design: no payload goes there.
    return any(isinstance(key, str) and key.startswith("statement") for key in path)


def make_kind(name, build):
    python_env = dict(os.environ, PYTHONPATH=str(build / "python"), QT_QPA_PLATFORM="offscreen")
    if name == "session":
        if (build / "build.ninja").exists():  # a build folder, not a copy of its output
            subprocess.run(["cmake", "--build", str(build), "--target", "fuzz_session_driver"], check=True,
                           stdout=subprocess.DEVNULL)
        driver = build / "tests" / "fuzz_session_driver"
        seeds_dir = build / "fuzz_seeds"
        subprocess.run([str(driver), "--seeds", str(seeds_dir)], check=True, env=python_env)
        seeds = [json.loads(p.read_text()) for p in sorted(seeds_dir.glob("*.json"))]
        return Kind(name, [str(driver)], seeds, expand=True, env=python_env)
    golden = ROOT / "tests" / "core" / "script_bridge" / "golden"
    if name == "convert":
        seeds = [json.loads(p.read_text()) for p in sorted(golden.glob("*.json"))]
        seeds += [{"script": p.read_text()} for p in sorted(golden.glob("*.py"))]
        return Kind(name, [sys.executable, str(HERE / "convert_worker.py")], seeds, expand=False,
                    protected=if_else_statement, env=python_env)
    if name == "settings":
        settings = json.loads((ROOT / "plexora" / "config" / "binder_settings.json").read_text())
        entry = dict(next(iter(settings.values())), package_name="fuzzpkg", identifier_base="fuzz.functions",
                     enabled=True, max_functions=20)
        cache = {"package_name": "fuzzpkg", "functions": {
            f"f{i}": {"name": f"f{i}", "module_path": "fuzzpkg", "docstring": "", "is_async": False} for i in range(40)}}
        seeds = [{"settings": {"fuzzpkg": entry}, "cache": None}, {"settings": {"fuzzpkg": entry}, "cache": cache},
                 {"settings": settings, "cache": None}]
        return Kind(name, [sys.executable, str(HERE / "settings_worker.py")], seeds, expand=False, timeout=30.0,
                    env=python_env)
    raise SystemExit(f"unknown kind {name!r}")


class Worker:
    def __init__(self, kind, workdir):
        self.kind, self.workdir = kind, workdir
        self.stderr = open(workdir / "worker-stderr.log", "ab")
        self.process = None

    def start(self):
        self.process = subprocess.Popen(self.kind.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.stderr, cwd=self.workdir, env=self.kind.env)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
        if self.process:
            self.process.wait()
        self.process = None

    def run(self, path):
        """(status, detail) for one input file; crashes and hangs restart the worker."""
        if self.process is None:
            self.start()
        try:
            self.process.stdin.write((str(path) + "\n").encode())
            self.process.stdin.flush()
        except BrokenPipeError:
            pass
        deadline = time.monotonic() + self.kind.timeout
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not ready:
                self.stop()
                return "hang", f"no answer within {self.kind.timeout:.0f} s"
            chunk = os.read(self.process.stdout.fileno(), 1)
            if not chunk:
                code = self.process.wait()
                self.process = None
                return "crash", f"worker exited with status {code}"
            line += chunk
        text = line.decode("utf-8", "replace").strip()
        if not text.startswith("RESULT "):
            return "unclean", "unexpected worker output: " + text[:300]
        status, _, detail = text[len("RESULT "):].partition(" ")
        return status, detail


def fuzz(name, seconds, build, out, seed):
    kind = make_kind(name, build)
    rng = random.Random(seed)
    workdir = out / name
    (workdir / "findings").mkdir(parents=True, exist_ok=True)
    worker = Worker(kind, workdir)
    counts, findings = {}, 0
    end = time.monotonic() + seconds
    runs = 0
    try:
        while time.monotonic() < end:
            doc = json.loads(json.dumps(rng.choice(kind.seeds)))
            for _ in range(rng.choice([1, 1, 2, 3, 5])):
                doc = mutate.mutate_tree(doc, rng, kind.protected)
            data = mutate.dumps(doc, rng, kind.expand)
            if kind.expand and rng.random() < 0.15:
                data = mutate.damage_bytes(data, rng)
            path = workdir / "input.json"
            path.write_bytes(data)
            status, detail = worker.run(path)
            runs += 1
            counts[status] = counts.get(status, 0) + 1
            if status not in GOOD:
                findings += 1
                (workdir / "findings" / f"{status}-{findings}.json").write_bytes(data)
                (workdir / "findings" / f"{status}-{findings}.txt").write_text(detail + "\n")
    finally:
        worker.stop()
    summary = f"{name}: {runs} inputs in {seconds:.0f} s, outcomes {dict(sorted(counts.items()))}, {findings} findings"
    return summary, findings


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["session", "convert", "settings", "all"])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--build", type=pathlib.Path, default=ROOT / "build")
    parser.add_argument("--out", type=pathlib.Path, default=ROOT / "build" / "fuzz")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    kinds = ["session", "convert", "settings"] if args.kind == "all" else [args.kind]
    seed = args.seed if args.seed is not None else int(time.time())
    print(f"fuzzing {', '.join(kinds)} for {args.seconds:.0f} s (seed {seed}); findings under {args.out}", flush=True)
    with ProcessPoolExecutor(len(kinds)) as pool:
        jobs = [pool.submit(fuzz, k, args.seconds, args.build.resolve(), args.out.resolve(), seed + i)
                for i, k in enumerate(kinds)]
        results = [job.result() for job in jobs]
    for summary, _ in results:
        print(summary)
    sys.exit(1 if any(found for _, found in results) else 0)


if __name__ == "__main__":
    main()
