#!/usr/bin/python3.11
"""What OpenCV's wrapped palette costs to load, with the shipped limit of 1000 functions and the
former one of 500, measured in the host program; writes results.json and results.md.

Usage: bench/library_binder/run_bench.py [BUILD_DIR] [REPETITIONS]
Each repetition runs in a fresh host (one limit per host) with a fresh metadata cache. Medians over the repetitions.
Phases: listing the package (importing and inspecting it, no cache), reading the listing back from
the cache (every later start), making the node classes from the factories (the GUI thread's share
of a background load, done in 15 ms slices; the longest single factory is given too), and
registering the classes with the window (node types and the node explorer, one step).
"""

import json
import os
import platform
import statistics
import subprocess
import sys
import tempfile
from datetime import date

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

HOST_SCRIPT = r'''
import json, os, tempfile, time
from orvane_ext_plexora.core.library_binder import LibraryBinder

EXCLUDE = [".*__.*", "cuda.*", "ocl.*"]
import cv2  # imported before timing: the import is the same for every limit
rows = []
for limit in [int(os.environ["PLEXORA_BENCH_LIMIT"])]:
    cache = tempfile.mkdtemp(prefix="plx_bench_")
    base = f"bench{limit}.cv2"
    start = time.perf_counter()
    binder = LibraryBinder("cv2", base, [".*"], EXCLUDE, limit, cache)
    binder.initialize()
    listed = time.perf_counter() - start
    start = time.perf_counter()
    LibraryBinder("cv2", base, [".*"], EXCLUDE, limit, cache).initialize()
    cached = time.perf_counter() - start
    classes, longest = [], 0.0
    start = time.perf_counter()
    for wrapper in binder._lazy_wrappers.values():
        one = time.perf_counter()
        classes.append(wrapper.get_placeholder_class())
        longest = max(longest, time.perf_counter() - one)
    made = time.perf_counter() - start
    start = time.perf_counter()
    plexora.register_node_classes(classes)
    registered = time.perf_counter() - start
    names = set(binder._lazy_wrappers)
    rows.append(dict(limit=limit, functions=len(classes),
                     has=[n for n in ("resize", "threshold", "warpAffine") if n in names],
                     listing_ms=listed * 1e3, cached_listing_ms=cached * 1e3, classes_ms=made * 1e3,
                     longest_factory_ms=longest * 1e3, register_ms=registered * 1e3))
with open(os.environ["PLEXORA_BENCH_OUT"], "w") as out:
    json.dump(rows, out)
'''

COLUMNS = ["listing_ms", "cached_listing_ms", "classes_ms", "longest_factory_ms", "register_ms"]


def run_once(build_dir, limit):
    with tempfile.TemporaryDirectory() as home:
        script = os.path.join(home, "bench.py")
        out = os.path.join(home, "out.json")
        with open(script, "w") as handle:
            handle.write(HOST_SCRIPT)
        env = {**os.environ, "HOME": home, "QT_QPA_PLATFORM": "offscreen", "PLEXORA_BENCH_OUT": out,
               "PLEXORA_BENCH_LIMIT": str(limit)}
        subprocess.run([os.path.join(build_dir, "bin", "orvane"), "--run", script, "--quit"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as handle:
            return json.load(handle)[0]


def main():
    build_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    rows = []
    for limit in (500, 1000):
        runs = [run_once(build_dir, limit) for _ in range(repetitions)]
        row = {k: runs[0][k] for k in ("limit", "functions", "has")}
        for column in COLUMNS:
            row[column] = statistics.median(run[column] for run in runs)
        rows.append(row)
    meta = {"date": date.today().isoformat(), "repetitions": repetitions, "machine": platform.machine(),
            "cpus": os.cpu_count(), "load": os.getloadavg()[0]}
    with open(os.path.join(HERE, "results.json"), "w") as handle:
        json.dump({"meta": meta, "rows": rows}, handle, indent=1)
    lines = [f"Medians of {repetitions} runs, {meta['date']}, {meta['cpus']} CPUs (load {meta['load']:.1f}).", "",
             "| cv2 max_functions | nodes | resize, threshold, warpAffine | listing (no cache) | listing from cache "
             "| node classes (GUI, sliced) | longest factory | registering |",
             "|---:|---:|---|---:|---:|---:|---:|---:|"]
    for row in rows:
        lines.append(f"| {row['limit']} | {row['functions']} | {', '.join(row['has']) or 'none'} "
                     + "".join(f"| {row[c]:.0f} ms " if c != "longest_factory_ms" else f"| {row[c]:.1f} ms "
                               for c in COLUMNS) + "|")
    with open(os.path.join(HERE, "results.md"), "w") as handle:
        handle.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
