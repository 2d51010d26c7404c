#!/usr/bin/python3.11
"""Runs the function node benchmark with repetitions and writes results.json and results.md.

Usage: bench/callableblock/run_bench.py [BUILD_DIR] [REPETITIONS] [BEFORE_BUILD_DIR]
The table holds medians over the repetitions; the editor and the plain Python loop are timed
in the same run, iteration by iteration. The OpenCV chains run once more in a second process with
the heap left to glibc's adaptive thresholds (results_adaptive_heap.json), for comparison.

Then AutoRun in the editor window: window_bench.py runs in the host program under xvfb-run, in
several processes whose runs are pooled (results_window.json). BEFORE_BUILD_DIR, when given, is a build of the code before a change
(its bin, lib, python and bench folders): both benchmarks run on it too, in the same run of this script,
and the tables show it beside the build measured (results_before.json, results_window_before.json).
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


# A malloc tunable at glibc's own default value: it changes nothing, but the function node module
# leaves the allocator's thresholds alone when the environment names any, so glibc adapts them.
ADAPTIVE_HEAP = {"GLIBC_TUNABLES": "glibc.malloc.tcache_count=7"}


def run(build_dir, repetitions, out_name, extra_env=None, benchmark_filter=None):
    binary = os.path.join(build_dir, "bench", "callableblock_chain")
    out = os.path.join(HERE, out_name)
    arguments = [binary, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
                 "--benchmark_out_format=json", f"--benchmark_out={out}"]
    if benchmark_filter:
        arguments.append(f"--benchmark_filter={benchmark_filter}")
    # The offscreen platform warns about every embedded widget; only the JSON file matters here.
    subprocess.run(arguments, check=True, env={**os.environ, "QT_QPA_PLATFORM": "offscreen", **(extra_env or {})},
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, encoding="utf-8") as handle:
        return json.load(handle)


def run_window(build_dir, repetitions, out_name):
    """AutoRun in the editor window of the host program (window_bench.py), on a virtual screen."""
    out = os.path.join(HERE, out_name)
    home = tempfile.mkdtemp(prefix="autorun_bench_home_")
    env = dict(os.environ, HOME=home, AUTORUN_BENCH_OUT=out, AUTORUN_BENCH_ROUNDS=str(repetitions),
               AUTORUN_BENCH_PROBE=os.path.join(build_dir, "bench", "autorun_probe"))
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("AUTORUN_BENCH_CASES", None)
    command = ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", os.path.join(build_dir, "bin", "orvane"),
               "--run", os.path.join(HERE, "window_bench.py"), "--quit"]
    subprocess.run(command, env=env, check=True, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, encoding="utf-8") as handle:
        return json.load(handle)


# The window benchmark runs in this many processes per build, a build's process taking turns with
# the other build's: a loaded machine's slow spells then fall on both builds alike.
WINDOW_PROCESSES = 3
# The length of window_bench.py's chain.
CHAIN_NODES = 1000


def merge_window(runs):
    """One result from the processes' results: medians over the runs of every process."""
    merged = {"rounds": sum(run["rounds"] for run in runs), "processes": len(runs)}
    for key, first in runs[0].items():
        if not isinstance(first, dict):
            continue
        rows = [run[key] for run in runs]
        pooled = {name: [value for row in rows for value in row[name]]
                  for name in ("editor_all", "plain_all", "added_all", "added_cpu_all", "turns_of_each_run",
                               "paints_of_each_run") if name in first}
        case = {"editor": statistics.median(pooled["editor_all"]), "plain": statistics.median(pooled["plain_all"]),
                "added": statistics.median(pooled["added_all"]),
                "added_cpu": statistics.median(pooled["added_cpu_all"]),
                "busy_turns": statistics.median(len(turns) for turns in pooled["turns_of_each_run"]),
                "canvas_paints": statistics.median(paint[0] for paint in pooled["paints_of_each_run"]),
                "canvas_pixels_painted": statistics.median(paint[1] for paint in pooled["paints_of_each_run"]),
                **pooled}
        if "per_node_beyond_calls" in first:
            case["per_node_beyond_calls"] = case["added"] / CHAIN_NODES
            case["per_node_beyond_calls_cpu"] = case["added_cpu"] / CHAIN_NODES
        merged[key] = case
    return merged


def run_windows(build_dir, before_dir, repetitions):
    """The window benchmark of both builds, their processes taking turns; (after, before)."""
    after_runs, before_runs = [], []
    for number in range(WINDOW_PROCESSES):
        if before_dir:
            before_runs.append(run_window(before_dir, repetitions, f"results_window_before_{number}.json"))
        after_runs.append(run_window(build_dir, repetitions, f"results_window_{number}.json"))
    after = merge_window(after_runs)
    before = merge_window(before_runs) if before_runs else None
    for name, merged in (("results_window.json", after), ("results_window_before.json", before)):
        if merged:
            with open(os.path.join(HERE, name), "w", encoding="utf-8") as handle:
                json.dump(merged, handle, indent=1)
    for number in range(WINDOW_PROCESSES):
        for name in (f"results_window_before_{number}.json", f"results_window_{number}.json"):
            if os.path.exists(os.path.join(HERE, name)):
                os.remove(os.path.join(HERE, name))
    return after, before


WINDOW_CASES = [
    ("opencv_grey_code_closed", "20 cv2.GaussianBlur nodes, grey 1024², code panel closed"),
    ("opencv_grey_code_open", "20 cv2.GaussianBlur nodes, grey 1024², code panel open"),
    ("opencv_colour_code_closed", "20 cv2.GaussianBlur nodes, colour 1024², code panel closed"),
    ("opencv_colour_code_open", "20 cv2.GaussianBlur nodes, colour 1024², code panel open"),
]


def cpu_added(row):
    """The GUI thread's CPU time the editor adds (absent from runs of older benchmark scripts)."""
    return f"{row['added_cpu'] * 1e3:+.2f} ms" if "added_cpu" in row else ""


def window_rows(window, label):
    rows = []
    for key, case in WINDOW_CASES:
        row = window[key]
        added = row["added"] * 1e3
        rows.append(f"| {case} | {label} | {row['editor'] * 1e3:.1f} ms | {row['plain'] * 1e3:.1f} ms | {added:+.1f} ms "
                    f"| ≤ plain + 15 ms | {'yes' if added <= 15 else 'no'} | {cpu_added(row)} | {row['busy_turns']:g} "
                    f"| {row['canvas_paints']:g} / {row['canvas_pixels_painted'] / 1e3:.0f} k |")
    chain = window["chain"]
    per_node = chain["per_node_beyond_calls"] * 1e3
    per_node_cpu = (f"{chain['per_node_beyond_calls_cpu'] * 1e3:.2f} ms per node"
                    if "per_node_beyond_calls_cpu" in chain else "")
    rows.append(f"| numpy.transpose chain, 1,000 nodes (per node) | {label} | {chain['editor'] * 1e3 / 1000:.2f} ms "
                f"| {chain['plain'] * 1e3 / 1000:.4f} ms | {per_node:.2f} ms per node | ≤ 1 ms per node "
                f"| {'yes' if per_node <= 1 else 'no'} | {per_node_cpu} | {chain['busy_turns']:g} "
                f"| {chain['canvas_paints']:g} / {chain['canvas_pixels_painted'] / 1e3:.0f} k |")
    return rows


def window_table(window, before):
    lines = [
        "## AutoRun in the editor window",
        "",
        f"`orvane --run bench/callableblock/window_bench.py` under xvfb-run (1600x1000 screen), medians of "
        f"{window['rounds']} runs in {window.get('processes', 1)} processes per build (a build's process taking "
        "turns with the other's); the plain loop doing the same calls is timed in the same process, the two "
        "sides taking turns going first. An image reader (cv2.imread of a PNG) feeds 20 cv2.GaussianBlur nodes "
        "(5x5) with AutoRun on, all of them and their widgets in view, the host's log page in front; the editor's "
        "time runs from a click on the reader's Run to the last node's new value, which the script polls for, "
        "turning the event loop without sleeping. The chain: 1,000 numpy.transpose nodes on a 2x2 array, run from "
        "its head, the whole chain in view (drawn small). Busy turns: turns of the event loop longer than 0.2 ms "
        "during a run. Canvas paints: paints of the canvas during a run and the pixels they covered. GUI thread "
        "CPU added: the median over runs of the CPU time the GUI thread spent in the editor's run over the plain "
        "loop's (where the editor works and the plain loop runs; OpenCV's worker threads not counted): the "
        "editor's own work, which a loaded machine stretches in wall-clock time but does not add to.",
        "",
        "| Case | Code | Editor | Plain Python | Editor adds | Goal | Met | GUI thread CPU added | Busy turns "
        "| Canvas paints / pixels |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    if before:
        lines += window_rows(before, "before")
    lines += window_rows(window, "after" if before else "now")
    lines += [
        "",
        "Where the editor's own time goes in the window (perf, dwarf call graphs of the GUI thread over 60-80 runs "
        "of the 20-node chains): every node writes two log records per run (\"AutoRun triggered for ...\" and "
        "\"...: Stored result in 'result' port\"), and before the change below these and the host's log page took "
        "about two thirds of it: making each record in Python's logging (its LogRecord, then the page's handler "
        "formatting it in Python), and the page itself, which took what had arrived every 16 ms, between the "
        "wave's turns: a document edit, a scroll to the end and a repaint of the page inside the run. The page now "
        "takes a burst of records in one edit once none has arrived for a frame (at the latest every 200 ms), so "
        "an AutoRun wave's records go in after its last node, and it writes plain records itself (the same text as "
        "the handler's formatter), which halves the handler's share of a record; every record is kept. What "
        "remains of the editor's work per node: the two records' LogRecords, reading the widget texts and the "
        "upstream value, recording and pushing the result, and the status badge's requests (shown when the wave "
        "ends). The records are still the larger part: the same runs after the change with the root logger at "
        "WARNING (no INFO record made), in one run of this script on a loaded machine, added +1.5 to +1.7 ms (grey) and +0.7 "
        "to +0.8 ms (colour) over the plain loop, GUI thread CPU +1.5 to +2.9 ms, against +3.5 to +4.3 ms (CPU "
        "+3.5 to +4.4 ms) with the records: about 50 µs per record there, nearly all of it in Python's logging. "
        "The code panel does nothing during a run (values and statuses change no line of the script; a "
        "window test checks it); the canvas is not painted during a run; the first status change after a node's "
        "widgets are embedded repaints the badge alone (the whole-node repaint that a test allowed came from a "
        "node built in the same event-loop turn as its scene). When the code panel regenerates the script after "
        "an edit, the nodes no longer turn the values pushed into their parameters into text (an image's text for "
        "each node, and a re-render of every node's fields): the parameter saves the user's own text anyway.",
    ]
    lines.append("")
    return lines


def medians(results):
    found = {}
    for entry in results["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            found[entry["run_name"]] = entry
    return found


def opencv_row(row, label):
    added = (row["ratio_to_plain_python"] - 1.0) * 100.0
    return (f"| 20 OpenCV nodes, {label} 1024² | {row['editor_ms']:.1f} ms | {row['plain_ms']:.1f} ms "
            f"| {added:+.1f} % | ≤ 5 % | {'yes' if added <= 5 else 'no'} "
            f"| {row['editor_outside_calls_ms']:.2f} ms / {row['plain_outside_calls_ms']:.2f} ms "
            f"| {row['editor_page_faults']:.0f} / {row['plain_page_faults']:.0f} |")


def table(results, adaptive, window=None, before=None, window_before=None):
    rows = medians(results)
    adaptive_rows = medians(adaptive)
    grey = rows["BM_OpenCvChain/colour:0/manual_time"]
    colour = rows["BM_OpenCvChain/colour:1/manual_time"]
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
        "| Case | Editor | Plain Python | Editor adds | Goal | Met | Outside the calls: editor / plain "
        "| Page faults per run: editor / plain |",
        "|---|---|---|---|---|---|---|---|",
    ]
    overhead = numpy_chain["overhead_us_per_node"]
    plain_call = numpy_chain["plain_us_per_call"]
    lines.append(f"| numpy.add chain, 100 nodes (per node) | {plain_call + overhead:.1f} µs | {plain_call:.1f} µs "
                 f"| {overhead:.1f} µs per node | ≤ 20 µs per node | {'yes' if overhead <= 20 else 'no'} | | |")
    lines.append(opencv_row(grey, "grey"))
    lines.append(opencv_row(colour, "colour"))
    autorun = rows["BM_AutoRunLatency/min_time:2.000/manual_time"]
    lines.append(f"| AutoRun, edit to last value, 20 OpenCV nodes (grey) | {autorun['editor_ms']:.1f} ms "
                 f"| {autorun['plain_ms']:.1f} ms | {autorun['added_ms']:+.1f} ms | ≤ plain + 60 ms "
                 f"| {'yes' if autorun['added_ms'] <= 60 else 'no'} | | |")
    lines += [
        "",
        "Editor adds: the median over iterations of the editor's time over the plain loop's (numpy: their "
        "difference per node). Outside the calls: each side's time outside the OpenCV calls; both free the "
        "previous results there. The AutoRun latency includes the 50 ms debounce of the edit; the "
        "downstream nodes run in the same wave, several per turn of the event loop (about 16 ms of them; before the "
        "change one per turn). Page faults: the process's "
        "minor faults during one side's run (OpenCV's worker threads included), median over iterations.",
        "",
        "## Where the editor's time went on the grey chain",
        "",
        "Before the change below the editor added about 8 ms to the grey run (28.3 ms against 20.4 ms), of "
        "which 1.9 ms were outside the calls and 6 ms inside them, spent taking fresh pages from the system. "
        "glibc adapts its heap thresholds to the largest buffer freed so far: with 1 MiB images it takes them "
        "from the heap but gives the heap's top back to the system as soon as 2 MiB of it are free. One step "
        "of the chain frees about that much next to the top (Canny's 1.06 MiB work buffer and two of 0.26 MiB, "
        "then a previous result), so the top went back and was faulted in again, zeroed page by page, at many "
        "steps; the free that gives it back is counted outside the calls, the faults inside. An allocation "
        "trace showed the heap shrinking and growing again several times per editor run. Which side pays "
        "depends on which one holds the buffer next to the top, so it follows the heap's history: two plain "
        "loops in one process took almost no fresh pages, while next to the editor its runs took them all "
        "(table below). With 3 MiB colour images glibc's thresholds become 3 and 6 MiB, above what a step frees.",
        "",
        "The function node module now fixes the thresholds where glibc's own adaptation ends (buffers below "
        "32 MiB come from the heap, up to 64 MiB of free top is kept; "
        "`plexora/core/callableblock/image_heap.hpp`) unless the environment sets them; both sides run in one "
        "process and share the heap. What remains of the editor's own work per node, from a profile of the "
        "grey chain: switching the status badge's drawing twice per run (about a third), reading the upstream "
        "value and the converted widget texts, and recording and pushing the result (which frees the previous "
        "one, as the plain loop does). Inside the calls the editor's runs differed from the plain loop's by "
        f"{grey['inside_calls_added_ms']:+.2f} ms (grey) and {colour['inside_calls_added_ms']:+.2f} ms (colour) "
        "in the table above (median over iterations of the difference), with no page faults on either side; "
        "over our runs it ranged from about -0.9 to +1.4 ms. A profile of the "
        "colour chain shows the editor's calls spending a little more in the thread pool's wake-ups and waits "
        "(futex, sched_yield), its workers having gone to sleep during the longer pause between two calls, "
        "but the gap stayed with the pool switched off (`cv2.setNumThreads(0)`); the likely rest is the caches, "
        "as the editor touches its node, widget and Python state between two calls where the plain loop touches "
        "a few Python objects. This virtual machine offers no cache counters to confirm it.",
        "",
        "The same OpenCV chains with the allocator left to glibc's adaptation "
        "(`GLIBC_TUNABLES=glibc.malloc.tcache_count=7`: glibc's default value, named so that the module leaves "
        "the heap alone), measured by the same run of this script in a second process:",
        "",
        "| Case | Editor | Plain Python | Editor adds | Goal | Met | Outside the calls: editor / plain "
        "| Page faults per run: editor / plain |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for number, label in ((0, "grey"), (1, "colour")):
        lines.append(opencv_row(adaptive_rows[f"BM_OpenCvChain/colour:{number}/manual_time"], label))
    if before:
        before_rows = medians(before)
        numpy_before = before_rows["BM_NumpyAddChain/manual_time"]
        autorun_before = before_rows["BM_AutoRunLatency/min_time:2.000/manual_time"]
        lines += [
            "",
            "The same benchmark on the build named as the one before the change (the third argument), in the same run "
            "of this script:",
            "",
            "| Case | Editor | Plain Python | Editor adds | Goal | Met | Outside the calls: editor / plain "
            "| Page faults per run: editor / plain |",
            "|---|---|---|---|---|---|---|---|",
            f"| numpy.add chain, 100 nodes (per node) | "
            f"{numpy_before['plain_us_per_call'] + numpy_before['overhead_us_per_node']:.1f} µs "
            f"| {numpy_before['plain_us_per_call']:.1f} µs | {numpy_before['overhead_us_per_node']:.1f} µs per node "
            f"| ≤ 20 µs per node | {'yes' if numpy_before['overhead_us_per_node'] <= 20 else 'no'} | | |",
            opencv_row(before_rows["BM_OpenCvChain/colour:0/manual_time"], "grey"),
            opencv_row(before_rows["BM_OpenCvChain/colour:1/manual_time"], "colour"),
            f"| AutoRun, edit to last value, 20 OpenCV nodes (grey) | {autorun_before['editor_ms']:.1f} ms "
            f"| {autorun_before['plain_ms']:.1f} ms | {autorun_before['added_ms']:+.1f} ms | ≤ plain + 60 ms "
            f"| {'yes' if autorun_before['added_ms'] <= 60 else 'no'} | | |",
        ]
    if window:
        lines += [""] + window_table(window, window_before)
    lines += [
        "",
        "Reproduce: `scripts/build`, then `bench/callableblock/run_bench.py build 9` (Debian's python3.11, like the "
        "build; xvfb-run for the window part); a third argument names a build from before a change to measure "
        "beside it.",
        "",
    ]
    return "\n".join(lines)


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    before_dir = sys.argv[3] if len(sys.argv) > 3 else None
    results = run(build_dir, repetitions, "results.json")
    adaptive = run(build_dir, repetitions, "results_adaptive_heap.json", ADAPTIVE_HEAP, "BM_OpenCvChain")
    before = run(before_dir, repetitions, "results_before.json") if before_dir else None
    window, window_before = run_windows(build_dir, before_dir, repetitions)
    text = table(results, adaptive, window, before, window_before)
    with open(os.path.join(HERE, "results.md"), "w", encoding="utf-8") as handle:
        handle.write(text)
    print(text)


if __name__ == "__main__":
    main()
