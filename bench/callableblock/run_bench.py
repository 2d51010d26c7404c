#!/usr/bin/python3.11
"""Runs the function node benchmark with repetitions and writes results.json and results.md.

Usage: bench/callableblock/run_bench.py [BUILD_DIR] [REPETITIONS]
The table holds medians over the repetitions; the editor and the plain Python loop are timed
in the same run, iteration by iteration.
"""

import json
import os
import platform
import subprocess
import sys
from datetime import date

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def run(build_dir, repetitions):
    binary = os.path.join(build_dir, "bench", "callableblock_chain")
    out = os.path.join(HERE, "results.json")
    # The offscreen platform warns about every embedded widget; only the JSON file matters here.
    subprocess.run([binary, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
                    "--benchmark_out_format=json", f"--benchmark_out={out}"],
                   check=True, env={**os.environ, "QT_QPA_PLATFORM": "offscreen"},
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, encoding="utf-8") as handle:
        return json.load(handle)


def medians(results):
    found = {}
    for entry in results["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            found[entry["run_name"]] = entry
    return found


def table(results):
    rows = medians(results)
    numpy_chain = rows["BM_NumpyAddChain/manual_time"]
    lines = [
        "# Function node benchmark",
        "",
        f"Run on {date.today().isoformat()}, {platform.machine()}, {os.cpu_count()} CPUs (shared), "
        f"{results['context'].get('num_cpus', '?')} seen by the benchmark; medians of "
        f"{numpy_chain.get('repetitions', '?')} repetitions. The editor and the plain Python loop doing the "
        "same calls are timed in the same run. Widgets are not drawn (no window), so no pushed value is "
        "turned into text during the runs.",
        "",
        "| Case | Editor | Plain Python | Editor adds | Goal | Met | Outside the calls: editor / plain |",
        "|---|---|---|---|---|---|---|",
    ]
    overhead = numpy_chain["overhead_us_per_node"]
    plain_call = numpy_chain["plain_us_per_call"]
    lines.append(f"| numpy.add chain, 100 nodes (per node) | {plain_call + overhead:.1f} µs | {plain_call:.1f} µs "
                 f"| {overhead:.1f} µs per node | ≤ 20 µs per node | {'yes' if overhead <= 20 else 'no'} | |")
    for colour, label in ((0, "grey"), (1, "colour")):
        row = rows[f"BM_OpenCvChain/colour:{colour}/manual_time"]
        added = (row["ratio_to_plain_python"] - 1.0) * 100.0
        lines.append(f"| 20 OpenCV nodes, {label} 1024² | {row['editor_ms']:.1f} ms | {row['plain_ms']:.1f} ms "
                     f"| {added:+.1f} % | ≤ 5 % | {'yes' if added <= 5 else 'no'} "
                     f"| {row['editor_outside_calls_ms']:.2f} ms / {row['plain_outside_calls_ms']:.2f} ms |")
    autorun = rows["BM_AutoRunLatency/min_time:2.000/manual_time"]
    lines.append(f"| AutoRun, edit to last value, 20 OpenCV nodes (grey) | {autorun['editor_ms']:.1f} ms "
                 f"| {autorun['plain_ms']:.1f} ms | {autorun['added_ms']:+.1f} ms | ≤ plain + 60 ms "
                 f"| {'yes' if autorun['added_ms'] <= 60 else 'no'} | |")
    lines += [
        "",
        "Editor adds: the median over iterations of the editor's time over the plain loop's (numpy: their "
        "difference per node). The last column is each side's time outside the OpenCV calls; both free the "
        "previous results there. The AutoRun latency includes the 50 ms debounce of the edit; the "
        "downstream nodes run in the same wave, one per turn of the event loop.",
        "",
        "Reproduce: `scripts/build`, then `bench/callableblock/run_bench.py build 9` (Debian's python3.11, like the build).",
        "",
    ]
    return "\n".join(lines)


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    results = run(build_dir, repetitions)
    text = table(results)
    with open(os.path.join(HERE, "results.md"), "w", encoding="utf-8") as handle:
        handle.write(text)
    print(text)


if __name__ == "__main__":
    main()
