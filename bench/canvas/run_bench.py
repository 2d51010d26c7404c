#!/usr/bin/python3.11
"""The canvas benchmark: large graphs in the real window.

    bench/canvas/run_bench.py measure LABEL [--build build] [--rounds 3] [--nodes 1000]
        runs canvas_bench.py in the host program (under xvfb-run, a 1920x1080 screen) ROUNDS
        times and writes bench/canvas/results_LABEL.json: the median of every figure over all
        rounds (steps and adds pooled), with the machine's load while it ran.
    bench/canvas/run_bench.py report
        writes results.md (the table) and results.png (the plot) from results_before.json and
        results_after.json.

A round builds a chain of Unpack nodes (each one's out_0 feeds the next one's input), saves and
loads it five times, zooms and pans forty steps with every node in view and at 1:1, and runs Auto
Layout three times; see canvas_bench.py.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# (key, label, unit scale, unit, goal) in table order; the goal in the shown unit, or None.
ROWS = [
    ("add_node", "Add a node (add_node, median)", 1e3, "ms", 1.0),
    ("build_per_node", "Build the chain, per node (add + connect + settle)", 1e3, "ms", None),
    ("connect", "Connect two nodes (median)", 1e3, "ms", None),
    ("save", "Save the session", 1.0, "s", None),
    ("load", "Load the session (load_session returns)", 1.0, "s", 1.0),
    ("load_shown", "Load the session and show it (events settled, first frame)", 1.0, "s", None),
    ("all.zoom_step", "Zoom step, every node in view (step + repaint)", 1e3, "ms", 16.0),
    ("all.pan_step", "Pan step, every node in view (step + repaint)", 1e3, "ms", 16.0),
    ("all.repaint", "Repaint, every node in view", 1e3, "ms", None),
    ("normal.zoom_step", "Zoom step at 1:1 (step + repaint)", 1e3, "ms", None),
    ("normal.pan_step", "Pan step at 1:1 (step + repaint)", 1e3, "ms", None),
    ("normal.repaint", "Repaint at 1:1", 1e3, "ms", None),
    ("auto_layout", "Auto Layout (and fit the view)", 1.0, "s", None),
    ("rss_per_node_kb", "Memory per node (resident, kB)", 1.0, "kB", None),
]


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def one_round(build, nodes):
    out = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
    home = tempfile.mkdtemp(prefix="canvas_bench_home_")
    env = dict(os.environ, HOME=home, CANVAS_BENCH_OUT=out, CANVAS_BENCH_NODES=str(nodes),
               CANVAS_BENCH_PROBE=os.path.join(build, "bench", "canvas_probe"))
    env.pop("QT_QPA_PLATFORM", None)
    command = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", os.path.join(build, "bin", "orvane"),
               "--run", os.path.join(HERE, "canvas_bench.py"), "--quit"]
    before = load_average()
    subprocess.run(command, env=env, check=True, cwd=ROOT)
    with open(out) as f:
        result = json.load(f)
    result["load_average"] = (before + load_average()) / 2
    os.unlink(out)
    return result


def summarise(rounds):
    pooled = {}

    def add(key, values):
        pooled.setdefault(key, []).extend(values if isinstance(values, list) else [values])

    for r in rounds:
        for key in ("add_node", "connect", "save", "load", "load_shown", "auto_layout", "rss_per_node_kb"):
            add(key, r[key])
        add("build_per_node", r["build_total"] / r["nodes"])
        for view, frames in (("all", r["frames_all"]), ("normal", r["frames_normal"])):
            for key in ("zoom_step", "pan_step", "repaint"):
                add(f"{view}.{key}", frames[key])
    summary = {key: statistics.median(values) for key, values in pooled.items()}
    first = rounds[0]
    summary["meta"] = {
        "rounds": len(rounds), "nodes": first["nodes"], "session_bytes": first["session_bytes"],
        "view_size": first["view_size"], "zoom_all": first["frames_all"]["zoom"],
        "items_in_view_all": first["frames_all"]["items_in_view"],
        "items_in_view_normal": first["frames_normal"]["items_in_view"],
        "load_average": [round(r["load_average"], 1) for r in rounds], "cpus": os.cpu_count(),
    }
    return summary


def measure(args):
    build = os.path.abspath(args.build)
    rounds = []
    for i in range(args.rounds):
        rounds.append(one_round(build, args.nodes))
        print(f"round {i + 1}/{args.rounds} done (load average {rounds[-1]['load_average']:.1f})", file=sys.stderr)
    summary = summarise(rounds)
    with open(os.path.join(HERE, f"results_{args.label}.json"), "w") as f:
        json.dump(summary, f, indent=1, sort_keys=True)


def shown(summary, key, scale):
    return summary[key] * scale


def report(_args):
    with open(os.path.join(HERE, "results_before.json")) as f:
        before = json.load(f)
    with open(os.path.join(HERE, "results_after.json")) as f:
        after = json.load(f)
    meta_b, meta_a = before["meta"], after["meta"]
    lines = [
        "# Canvas benchmark: 1,000 nodes",
        "",
        "Run: `bench/canvas/run_bench.py measure after` (then `report`); see run_bench.py.",
        "",
        f"A chain of {meta_a['nodes']:,} Unpack nodes ({meta_a['nodes'] - 1:,} pipes, a "
        f"{meta_a['session_bytes'] / 1e6:.1f} MB session) in the editor window of `orvane --run`, "
        f"under xvfb-run on a 1920x1080 screen (canvas {meta_a['view_size'][0]}x{meta_a['view_size'][1]} "
        f"pixels); every node in view is scale {meta_a['zoom_all']:.3f}. Medians over "
        f"{meta_a['rounds']} rounds (single steps pooled: 1,000 adds, 40 zoom and 40 pan steps, "
        "15 repaints, 5 saves and loads, 3 layouts per round). A step is the viewer's own zoom or pan "
        "call followed by an immediate repaint of the canvas.",
        "",
        f"Machine: {meta_a['cpus']} shared cores (load average before: {meta_b['load_average']}, "
        f"after: {meta_a['load_average']}); RelWithDebInfo build, December 2026.",
        "",
        "| | before | after | goal |",
        "|---|---:|---:|---:|",
    ]
    for key, label, scale, unit, goal in ROWS:
        b, a = shown(before, key, scale), shown(after, key, scale)
        fmt = "{:.3g}" if unit in ("s",) else "{:.2f}" if a < 10 else "{:.1f}"
        goal_text = f"≤ {goal:g} {unit}" if goal else ""
        met = ""
        if goal:
            met = " (met)" if a <= goal else " (missed)"
        lines.append(f"| {label} | {fmt.format(b)} {unit} | {fmt.format(a)} {unit}{met} | {goal_text} |")
    lines += [
        "",
        "![before and after](results.png)",
        "",
        "Before: main at 3b410d4 (frame style sheets set only when they change, ports and badges not",
        "drawn in proxy mode), measured in the same hour on the same machine with `measure before`; when",
        "the work began, under a load average of 12, a node took 8.4 ms to add, a load 9.8 s and a zoom",
        "step 155 ms.",
        "",
        "What changed, for adding and loading (profiled with perf): a node being built is laid out once,",
        "when it enters the canvas, instead of after each of its ports and widgets. Its embedded widgets",
        "(frame and input) exist from the start, so values, texts and signals work as before, but are",
        "handed to the canvas (a native window under X, the first styling and layout) only when first",
        "drawn in full or resized by code; a widget identical to one already measured on a node of the",
        "same type (same texts) takes that size. A node seen only at low zoom, as every node here is after",
        "a load, never pays for its widgets; one that comes into view at normal zoom pays at its first",
        "paint. New names are found in one pass over the others' names, the selection is cleared without",
        "reading every node's properties, the host's log page shows records that arrive together in one",
        "edit, and a new pipe is drawn once. The frame's style sheet is set only when it changes.",
        "",
        "For drawing: in proxy mode (nodes under about 60 pixels wide on screen) a node is two filled",
        "rectangles and its ports, badges and labels are not drawn; pipes share their pens and cache",
        "their hit area; the view picks a plain item list while most nodes are in view and the BSP tree",
        "otherwise; a node's title outline is computed once per size.",
        "",
        "Where the time still goes: a load is mostly building the nodes (ports and their labels, the",
        "widget objects, the Unpack node's information log line per node), clearing the previous graph",
        "(freeing memory) and parsing the session; a frame with every node in view is mostly Qt's own",
        "walk over the 2,000 items. Single figures vary by up to a third between runs on this shared",
        "machine.",
        "",
    ]
    with open(os.path.join(HERE, "results.md"), "w") as f:
        f.write("\n".join(lines))
    plot(before, after)


def plot(before, after):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    picked = [row for row in ROWS if row[0] not in ("rss_per_node_kb", "connect")]
    columns = (len(picked) + 1) // 2
    fig, axes = plt.subplots(2, columns, figsize=(2.1 * columns, 6.4))
    for ax in axes.flat[len(picked):]:
        ax.axis("off")
    for ax, (key, label, scale, unit, goal) in zip(axes.flat, picked):
        values = [shown(before, key, scale), shown(after, key, scale)]
        ax.bar(["before", "after"], values, color=["#b0b0b0", "#2f7fbf"])
        if goal:
            ax.axhline(goal, color="#d04040", linestyle="--", linewidth=1)
        ax.set_title(label.split(" (")[0], fontsize=8, wrap=True)
        ax.set_ylabel(unit, fontsize=8)
        ax.tick_params(labelsize=7)
    fig.suptitle("1,000-node chain: before and after (dashed: goal)", fontsize=10)
    fig.tight_layout()
    fig.savefig(os.path.join(HERE, "results.png"), dpi=110)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    m = sub.add_parser("measure")
    m.add_argument("label")
    m.add_argument("--build", default=os.path.join(ROOT, "build"))
    m.add_argument("--rounds", type=int, default=3)
    m.add_argument("--nodes", type=int, default=1000)
    m.set_defaults(run=measure)
    r = sub.add_parser("report")
    r.set_defaults(run=report)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
