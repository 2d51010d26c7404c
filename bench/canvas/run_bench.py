#!/usr/bin/python3.11
"""The canvas benchmark: large graphs in the real window.

    bench/canvas/run_bench.py measure LABEL [--build build] [--rounds 3] [--loads 5] [--graphs ...]
        runs canvas_bench.py in the host program (under xvfb-run, a 1920x1080 screen) ROUNDS
        times for each graph and writes bench/canvas/results_LABEL.json: per graph, the median of
        every figure over all rounds (steps and adds pooled), with the machine's load while it ran.
    bench/canvas/run_bench.py report
        writes results.md (the tables) and results.png (the plot) from results_before.json and
        results_after.json.

The graphs, side by side: chains of 1,000 Unpack nodes, 1,000 numpy.transpose nodes, 1,000
cv2.GaussianBlur nodes, 1,000 mixed built-in and function nodes, and 5,000 Unpack nodes. A round
builds the chain, saves and loads it LOADS times, zooms and pans forty steps with every node in
view and at 1:1, runs Auto Layout three times and runs the chain with AutoRun from its head; see
canvas_bench.py.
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

# The graphs in table order: (key, canvas_bench graph, nodes, column title).
GRAPHS = [
    ("unpack", "unpack", 1000, "1,000 Unpack"),
    ("transpose", "transpose", 1000, "1,000 numpy.transpose"),
    ("gaussian", "gaussian", 1000, "1,000 cv2.GaussianBlur"),
    ("mixed", "mixed", 1000, "1,000 mixed"),
    ("unpack5000", "unpack", 5000, "5,000 Unpack"),
    ("mixed5000", "mixed", 5000, "5,000 mixed"),
]
# Rounds that are not chains, with tables of their own: load per node of each built-in kind, and
# adding nodes to a growing graph.
EXTRA = [("kinds", "kinds", 1000), ("growth", "growth", 10000)]

# (key, label, unit scale, unit, goals) in table order; goals: graph key -> goal in the shown
# unit, "default" for the 1,000-node graphs; "Nx" is N times the same figure of the 1,000-node
# Unpack chain of the same run (see goal_for).
ROWS = [
    ("add_node", "Add a node (add_node, median)", 1e3, "ms", {"default": 1.5}),
    ("build_per_node", "Build the chain, per node (add + connect + settle)", 1e3, "ms", {}),
    ("connect", "Connect two nodes (median)", 1e3, "ms", {}),
    ("save", "Save the session", 1.0, "s", {"unpack5000": "6x"}),
    ("load", "Load the session (load_session returns)", 1.0, "s", {"default": 1.5, "mixed": "2x", "unpack5000": "6x"}),
    # The bar shows after half a second, then the window is repainted at least every 200 ms.
    ("load_freeze", "Longest time without a repaint during a load", 1.0, "s", {"default": 0.7, "unpack5000": 0.7,
                                                                             "mixed5000": 0.7}),
    ("load_ping", "Longest wait for an answer to the window manager's ping during a load", 1.0, "s",
     {"mixed": 1.0, "mixed5000": 4.0}),
    ("load_shown", "Load the session and show it (events settled, first frame)", 1.0, "s", {}),
    ("all.zoom_step", "Zoom step, every node in view (step + repaint)", 1e3, "ms", {"default": 10.0, "unpack5000": 16.0}),
    ("all.pan_step", "Pan step, every node in view (step + repaint)", 1e3, "ms", {"default": 10.0}),
    ("all.repaint", "Repaint, every node in view", 1e3, "ms", {}),
    ("normal.zoom_step", "Zoom step at 1:1 (step + repaint)", 1e3, "ms", {}),
    ("normal.pan_step", "Pan step at 1:1 (step + repaint)", 1e3, "ms", {}),
    ("auto_layout", "Auto Layout (and fit the view)", 1.0, "s", {}),
    ("chain_run", "Run the whole chain (AutoRun from its head)", 1.0, "s", {}),
    ("rss_per_node_kb", "Memory per node, no node drawn in full (resident, kB)", 1.0, "kB", {"default": 150.0}),
    ("rss_drawn_per_node_kb", "Memory per node, every node drawn in full once (resident, kB)", 1.0, "kB",
     {"mixed": 150.0}),
]


# The text under the tables: what was measured before, what changed, and where the goals stand.
NOTES = """Before: main at c3522ea, 2 rounds with the same script and settings on the same machine with little else running (load average 1 to 3). After: main at {after_commit}, measured the same way (load average 1 to 6).

What changed since the last run: a drawn node's inputs, buttons and button rows hand their Qt widgets back once the view has moved a quarter of its size past them (not while the pointer or the keyboard focus is in them), keeping what they show as plain data, and make them again, the same way, when next drawn; a graph looked over part after part holds widgets for about one view of it.

{status}

Every node kind saves the same session before and after (sizes, widget values and every property, for a node drawn and one never drawn): `bench/canvas/compare_kinds.py BEFORE AFTER`.
"""


# Which builds the rounds at scale compare: the rounds this run measured, and the ones kept from
# the run before it.
SCALE_BUILDS = (
    "The rounds of 1,000, 5,000 and 10,000 nodes and both pastes were measured on 19 December 2026: before is main "
    "at 2f3527e, built in another worktree; after is the branch with the changes below (frames, at 2997a22 on main "
    "at b75b03f, so it also holds the other work landed meanwhile). The 5,000 and 10,000-node rounds and the "
    "10,000-node paste are a second run of them: the first overlapped with other work on this shared machine "
    "(its 5,000-node 1:1 pan frames: 95th percentile 12.1 ms before, 20.2 ms after, and the same frames came "
    "down to 12.0 ms in a quiet repeat outside the table). The other rounds (20,000 nodes, the first Open, the "
    "Unpack loads) are kept from the run before: main at aeb6d5e against the branch of that work, built with this "
    "benchmark's canvas_probe.cpp.")


# Above the table of the rounds at scale.
SCALE_NOTES = ("Mixed graphs at scale (`bench/canvas/run_bench.py scale --before OTHER_BUILD`, then `report`), "
               "both builds measured in one run, one round each, alternating (load average per round, before: "
               "{before}, after: {after}). " + SCALE_BUILDS + " Each round is a "
               "fresh program. An add's events are what the event loop "
               "does after add_node returns until nothing is left (the repaint and what follows). Pan frames are "
               "the paint times of the canvas while xdotool drags it from an empty spot through the X "
               "server (5 passes there and back, a move of 16 pixels every 16 ms), after every node was drawn "
               "in full once. The deletion selects every node with Qt's own area selection, as a rubber band "
               "does, then runs Delete. The first Open is the first load_session of a fresh program (no node "
               "type measured yet) of a file saved by another; paste copies every node of the graph and pastes "
               "them beside it, then the result is saved and loaded. Times include the events that follow, "
               "until none is left.")


# Below the table of the rounds at scale: what changed and where its goals stand.
SCALE_STATUS = (
    "What changed in this run: away from 1:1, a node's body (shadow, body, title band, selection and border) is "
    "drawn from a picture kept for its look, scale and place within a pixel, and copied for every node drawn "
    "alike; painted in place, Qt's raster engine handed every fill of a rounded shape taller than a few dozen "
    "pixels to its thread pool in parts, and a third of a half-zoom frame went to those hand-offs (perf, dwarf "
    "call graphs of the GUI thread). At 1:1 nodes are painted in place as before. The widgets around the view "
    "are tended between frames, a few milliseconds' worth per turn of the event loop: those just beyond the "
    "view's edges are embedded, nearest first, and those well out of view are given back, where the frames made "
    "them (the slowest half-zoom frames, 30 to 50 ms, embedded 20 to 60 widgets of the nodes coming into view) "
    "and gave them back. The view notes the nodes a step selects and deselects in an ordered set: a paste "
    "deselected the 10,000 nodes it copied by searching its list of 10,000 ids for each (a sixth of the paste "
    "in its profile). Met now: pan frames at half zoom at 1,000 and 5,000 nodes (95th percentile 8.9 and 10.0 "
    "ms, worst 11.8 and 17.4 ms, against 29.9 and 33.1 ms, 47.8 and 44.9 ms before) and at 1:1, and paste at "
    "10,000 nodes within 10 times the 1,000-node one (7.0 times; before 7.4 times in this run, 11.8 times in "
    "the run before: the 10,000-node pastes of both builds vary by a second from run to run on this machine, "
    "2.7 to 3.9 s). The screenshots of a mixed graph are pixel-identical at 1:1 in both themes; at other scales "
    "drawn from pictures, pixels at antialiased edges differ by at most 3 steps of colour (of 255). After a "
    "switch of theme with the graph drawn, in both builds, the widgets embedded at the switch keep the sizes "
    "measured in the theme before (a slider 2 pixels wider than its twins drawn after the switch), so which "
    "widgets those are, which the embedding ahead changes, changes such nodes' sizes. The "
    "reload of what a 10,000-node paste made took 6.8 s before and 10.5 s after in this run, 10.2 s and 9.3 s "
    "in the first one, within its goal in both. Earlier, and still met: the events after an add at 10,000 "
    "nodes, deleting 10,000 selected nodes, the first Open within 1.5 times a later one, save linear to "
    "20,000, the mixed load within 2 times Unpack at every size.")


LONG_OPERATION_NOTES = (
    "Each operation that may last long, on the whole of a mixed graph (`bench/canvas/run_bench.py longops "
    "--before OTHER_BUILD`, then `report`), both builds measured in one run, one fresh program per build and "
    "size (load average per round, before: {before}, after: {after}). The graph is the mixed chain, built "
    "by add_node; the steps run one after the other on it, as their menu commands run (`run_command`): save, "
    "load of the saved file, fit with nothing selected, layout of all nodes, a theme switch to light and "
    "back, Select All and copy, paste beside it, undo and redo of the paste, undo again, Select All, delete, "
    "undo and redo of the delete, undo again, and Run All of the first For Loop node over 1,000 items, "
    "clicked at 1:1 zoom around it (its buttons are not drawn further out). Seconds are the command's own; "
    "the longest ping wait is the longest time a _NET_WM_PING sent to the window (by a separate program, one "
    "ping after the other, as desktops do) waited for its answer while the command ran and until the events it "
    "left had run.")


# Below the table of long operations: what changed and where its goals stand.
LONG_OPERATION_STATUS = (
    "Before is main at e4e6b7b (built with this benchmark's canvas_probe.cpp), after is main at fe277d9, both "
    "measured in one run on 19 December 2026, with other builds and tests running on the machine. What changed "
    "since the run before: what the canvas has left to do after long work (the drawing mode of each node it "
    "added, switched at once, and the arrows of the pipes it drew) and what a load's listeners do to the "
    "loaded nodes are now part of the work, answered at its progress reports, where they ran after it in one "
    "go (the load's and the paste's longest waits, 2.4 s each, were in them: the listeners, every node's "
    "switch to its low-detail drawing, the arrows of every pipe and a first frame of every node in its full "
    "look); the switches a zoom out leaves run together, as long work over 500 nodes or more, and the frame "
    "meanwhile is the far-out frame, drawing those nodes as they are about to look; a theme switch no longer "
    "has Qt sort every item of the canvas to hand it the new palette (0.6 to 0.8 s to 0.2 s at 20,000 "
    "nodes); the nodes of an undone paste that the next step drops are destroyed on later turns of the event "
    "loop instead of inside that step (the delete after the paste's undo: 1.6 s and a ping wait of 1.1 s, "
    "against 0.9 s and 0.5 s); the arrows placed after a small edit are found among the bodies near their "
    "pipes instead of a grid of every node built at each turn (Run All over 1,000 items at 20,000 nodes: "
    "20.2 s to 11.6 s). Met: the longest ping wait is within 1 s for every operation at both sizes (at most "
    "0.85 s, the save at 20,000 nodes). Run All is not measured before at 5,000 nodes: the layout there put "
    "the loop 107,000 units away, beyond the scene's rectangle, where no pan reaches (mended: the rectangle "
    "grows for a node beyond it). The layout of 20,000 nodes, left out of the round, measured on its own "
    "after a fit: 2.12 s with a longest wait of 0.69 s before, 1.93 s and 0.65 s after.")


AFTER_COMMIT = "f599be2"
STATUS = ("Every goal for the graphs users build is met: drawing every node of the 1,000-node mixed graph in full "
          "now holds 124 kB per node (goal 150 kB; it was 334), its load is within 2 times the Unpack load, every "
          "built-in kind's within 2 times Unpack's, the ping is answered within 1 s on the 1,000-node mixed load "
          "and 4 s on the 5,000-node one, and an add at 10,000 nodes costs what one at 1,000 costs. A load that "
          "replaces a graph drawn in full is much faster, as there are fewer widgets to delete (the first mixed "
          "load after drawing: 0.5 to 0.7 s against 1.4 to 1.9 s). The 5,000-node Unpack load and save, both "
          "faster than before, are 6.4 and 6.8 times the 1,000-node ones, which got faster still (goal 6).")


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def one_round(build, graph, nodes, loads, **extra):
    out = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
    home = tempfile.mkdtemp(prefix="canvas_bench_home_")
    env = dict(os.environ, HOME=home, CANVAS_BENCH_OUT=out, CANVAS_BENCH_NODES=str(nodes),
               CANVAS_BENCH_GRAPH=graph, CANVAS_BENCH_LOADS=str(loads),
               CANVAS_BENCH_PROBE=os.path.join(build, "bench", "canvas_probe"), **extra)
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

    graph = rounds[0]["graph"]
    if graph == "kinds":
        for r in rounds:
            for kind, values in r["load_per_node"].items():
                add(kind, values)
        return {"load_per_node": {kind: statistics.median(values) for kind, values in pooled.items()},
                "meta": {"rounds": len(rounds), "nodes": rounds[0]["nodes"]}}
    if graph == "growth":
        for r in rounds:
            for key in ("add_at_1000", "add_at_10000", "paste_1000"):
                add(key, r[key])
        summary = {key: statistics.median(values) for key, values in pooled.items()}
        summary["meta"] = {"rounds": len(rounds), "nodes": rounds[0]["nodes"]}
        return summary
    for r in rounds:
        for key in ("add_node", "connect", "save", "load", "load_freeze", "load_ping", "load_shown", "auto_layout",
                    "chain_run", "rss_per_node_kb", "rss_drawn_per_node_kb"):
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
    every = [(key, graph, nodes) for key, graph, nodes, _ in GRAPHS] + EXTRA
    rounds = {key: [] for key, *_ in every if key in args.graphs}
    # Rounds interleave the graphs, so a busy spell of the shared machine spreads over all of them.
    for i in range(args.rounds):
        for key, graph, nodes in every:
            if key not in rounds:
                continue
            rounds[key].append(one_round(build, graph, nodes, args.loads))
            print(f"{key}: round {i + 1}/{args.rounds} done (load average {rounds[key][-1]['load_average']:.1f})",
                  file=sys.stderr)
    summary = {key: summarise(graph_rounds) for key, graph_rounds in rounds.items()}
    with open(os.path.join(HERE, f"results_{args.label}.json"), "w") as f:
        json.dump(summary, f, indent=1, sort_keys=True)


# The rounds at scale (canvas_bench.py's scale, open and paste rounds): (graph, nodes), run for
# each build in turn.
SCALE_ROUNDS = [("scale", 1000), ("scale", 5000), ("scale", 10000), ("scale", 20000), ("open", 5000), ("open", 10000),
                ("paste", 1000), ("paste", 10000), ("unpackload", 1000), ("unpackload", 5000), ("unpackload", 10000),
                ("unpackload", 20000)]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def kept_results(name, labels):
    """The results file `name` of this folder, with the rounds measured earlier (none for a
    label it lacks), and a function that writes it back after each round."""
    path = os.path.join(HERE, name)
    results = {label: {} for label in labels}
    if os.path.exists(path):
        with open(path) as f:
            results.update(json.load(f))

    def store():
        with open(path, "w") as f:
            json.dump(results, f, indent=1, sort_keys=True)
    return results, store


def measure_scale(args):
    """Both builds, round after round, so that a busy spell of the machine meets both."""
    builds = {"before": os.path.abspath(args.before), "after": os.path.abspath(args.after)}
    # Rounds of other graphs measured earlier are kept.
    results, store = kept_results("results_scale.json", builds)
    sessions = tempfile.mkdtemp(prefix="canvas_bench_open_")
    for graph, nodes in SCALE_ROUNDS:
        if graph not in args.graphs or (args.sizes and nodes not in args.sizes):
            continue
        session = os.path.join(sessions, f"mixed{nodes}.json")
        if graph == "open":  # one file for both builds, made by the later one
            one_round(builds["after"], graph, nodes, 1, CANVAS_BENCH_SESSION=session)
        for label, build in builds.items():
            result = one_round(build, graph, nodes, 1, CANVAS_BENCH_SESSION=session)
            results[label][f"{graph}{nodes}"] = result
            print(f"{graph} {nodes}: {label} done (load average {result['load_average']:.1f})", file=sys.stderr)
            store()


def scale_table():
    """The table of the rounds at scale, before and after, from results_scale.json."""
    with open(os.path.join(HERE, "results_scale.json")) as f:
        results = json.load(f)
    before, after = results["before"], results["after"]

    def pair(key, figure, unit="s", goal=None):
        cells = []
        for side in (before, after):
            value = figure(side[key]) if key in side else None
            cells.append(cell(value * (1e3 if unit == "ms" else 1), unit) if value is not None else "n/a")
        text = f"{cells[0]} → {cells[1]}"
        wanted = goal(after) if goal is not None and key in after else None
        if wanted is not None:
            shown_goal = wanted * (1e3 if unit == "ms" else 1)
            text += f" (≤ {cell(shown_goal, unit)}: {'met' if figure(after[key]) <= wanted else 'missed'})"
        return text

    med = statistics.median
    rows = []
    for nodes in (1000, 10000):
        rows.append((f"The events an add causes, {nodes:,} mixed nodes (median of 20)",
                     pair(f"scale{nodes}", lambda r: med(r["add_events"]), "ms", lambda a: 0.016)))
    for nodes in (1000, 5000):
        for zoom, title in (("full", "1:1"), ("half", "half zoom")):
            key = f"pan_frames_{zoom}"
            for name, figure, goal in (("95th percentile", lambda r, k=key: percentile(r[k], 0.95), 0.016),
                                       ("worst", lambda r, k=key: max(r[k]), 0.033),
                                       ("median", lambda r, k=key: med(r[k]), None)):
                rows.append((f"Pan frame under a real drag, {nodes:,} mixed nodes drawn, {title}: {name}",
                             pair(f"scale{nodes}", figure, "ms", (lambda a, g=goal: g) if goal else None)))
    for nodes in (5000, 10000):
        rows.append((f"Delete {nodes:,} selected nodes (every node of the graph, selected as a rubber band does)",
                     pair(f"scale{nodes}", lambda r: r["delete_selected"], "s", lambda a: 0.5)))
    for nodes in (5000, 10000):
        rows.append((f"First Open of {nodes:,} mixed nodes after the program starts (goal: 1.5 times a later Open)",
                     pair(f"open{nodes}", lambda r: r["first_open"], "s",
                          lambda a, k=f"open{nodes}": 1.5 * a[k]["later_open"])))
        rows.append((f"A later Open of the same file", pair(f"open{nodes}", lambda r: r["later_open"])))
    for nodes in (1000, 5000, 10000, 20000):
        rows.append((f"Save {nodes:,} mixed nodes (median of 3)" + (" (goal: 4.5 times 5,000)" if nodes == 20000 else ""),
                     pair(f"scale{nodes}", lambda r: med(r["save"]), "s",
                          (lambda a: 4.5 * med(a["scale5000"]["save"])) if nodes == 20000 else None)))
    for nodes in (1000, 5000, 10000, 20000):
        rows.append((f"Load {nodes:,} mixed nodes (the later of 2; goal: 2 times {nodes:,} Unpack nodes)",
                     pair(f"scale{nodes}", lambda r: r["load"][-1], "s",
                          lambda a, k=f"unpackload{nodes}": 2 * a[k]["load"][-1] if k in a else None)))
        rows.append((f"Load {nodes:,} Unpack nodes (the later of 2)", pair(f"unpackload{nodes}", lambda r: r["load"][-1])))
    for nodes in (1000, 10000):
        rows.append((f"Paste {nodes:,} mixed nodes beside themselves" + (" (goal: 10 times 1,000)" if nodes == 10000 else ""),
                     pair(f"paste{nodes}", lambda r: r["paste"], "s",
                          (lambda a: 10 * a["paste1000"]["paste"]) if nodes == 10000 else None)))
        rows.append((f"Load the {2 * nodes:,} nodes that paste made" + (" (goal: 10 times 1,000)" if nodes == 10000 else ""),
                     pair(f"paste{nodes}", lambda r: r["reload"], "s",
                          (lambda a: 10 * a["paste1000"]["reload"]) if nodes == 10000 else None)))
    load = {side: [round(r["load_average"], 1) for r in results[side].values()] for side in ("before", "after")}
    lines = ["| At scale | before → after (goal) |", "|---|---:|"] + [f"| {label} | {text} |" for label, text in rows]
    return lines, load


def shown(summary, key, scale):
    return summary[key] * scale if key in summary else None


def goal_for(key, goals, graph_key, after):
    """The goal of one cell in the shown unit, or None: the graph's own goal, else the default
    for 1,000-node graphs; "Nx" is N times the same figure of the 1,000-node Unpack chain of the
    same run."""
    wanted = goals.get(graph_key, None if graph_key.endswith("5000") else goals.get("default"))
    if isinstance(wanted, str):
        return float(wanted[:-1]) * after["unpack"][key] if key in after.get("unpack", {}) else None
    return wanted


def cell(value, unit):
    if value is None:
        return "n/a"
    if unit == "s":
        return f"{value:.3g} s"
    return f"{value:.2f} {unit}" if value < 10 else f"{value:.1f} {unit}"


def kinds_table(after):
    """Load per node of each built-in kind against Unpack's, from the kinds rounds."""
    per_kind = after["kinds"]["load_per_node"]
    unpack = per_kind["basic.unpack.Unpack"]
    lines = ["| Kind (1,000 nodes; an If-Else node with its end) | Load per node | Against Unpack (goal ≤ 2x) |",
             "|---|---:|---:|"]
    for kind, value in per_kind.items():
        ratio = value / unpack
        lines.append(f"| {kind} | {value * 1e3:.3f} ms | {ratio:.2f}x ({'met' if ratio <= 2.0 else 'missed'}) |")
    return lines


def growth_table(after):
    growth = after["growth"]
    at_1000, at_10000, paste = growth["add_at_1000"], growth["add_at_10000"], growth["paste_1000"]
    ratio, adds = at_10000 / at_1000, paste / at_1000
    return ["| Add a node to 1,000 Unpack nodes | to 10,000 | 10,000 against 1,000 (goal ≤ 1.5x) "
            "| Paste 1,000 nodes | As adds at 1,000 (goal ≤ 1,000) |",
            "|---:|---:|---:|---:|---:|",
            f"| {at_1000 * 1e3:.3f} ms | {at_10000 * 1e3:.3f} ms | {ratio:.2f}x ({'met' if ratio <= 1.5 else 'missed'}) "
            f"| {paste:.3g} s | {adds:.0f} ({'met' if adds <= 1000 else 'missed'}) |"]


# The long-operations round (canvas_bench.py's longops): the sizes, and its steps as the table
# names them.
LONG_OPERATION_SIZES = [5000, 20000]
LONG_OPERATIONS = [("save", "Save"), ("load", "Load (over itself)"), ("fit", "Fit (F, nothing selected)"),
                   ("layout", "Layout (all nodes)"), ("theme_light", "Theme switch to light"),
                   ("theme_dark", "Theme switch to dark"), ("copy", "Copy (all selected)"), ("paste", "Paste"),
                   ("undo_paste", "Undo of the paste"), ("redo_paste", "Redo of the paste"),
                   ("delete", "Delete (all selected)"), ("undo_delete", "Undo of the delete"),
                   ("redo_delete", "Redo of the delete"), ("run_all", "Run All (a For Loop, 1,000 items)")]


def measure_long_operations(args):
    """Both builds, size after size, into results_longops.json (sizes measured earlier are kept).
    The layout is left out where --no-layout-from says (it takes minutes at 20,000 nodes)."""
    builds = {"before": os.path.abspath(args.before), "after": os.path.abspath(args.after)}
    results, store = kept_results("results_longops.json", builds)
    for nodes in args.sizes:
        for label, build in builds.items():
            layout = "1" if nodes < args.no_layout_from else "0"
            result = one_round(build, "longops", nodes, 1, CANVAS_BENCH_LAYOUT=layout)
            results[label][str(nodes)] = result
            print(f"longops {nodes}: {label} done (load average {result['load_average']:.1f})", file=sys.stderr)
            store()


def long_operations_table():
    with open(os.path.join(HERE, "results_longops.json")) as f:
        results = json.load(f)
    sizes = [str(n) for n in LONG_OPERATION_SIZES if str(n) in results["after"]]
    lines = ["| operation | " + " | ".join(f"{int(n):,} nodes: seconds, longest ping wait (before → after)"
                                          for n in sizes) + " |",
             "|---|" + "---:|" * len(sizes)]
    for key, label in LONG_OPERATIONS:
        cells = []
        for n in sizes:
            pair = []
            for side in ("before", "after"):
                step = results.get(side, {}).get(n, {}).get(key)
                pair.append(f"{step['seconds']:.2f} s, {step['ping']:.2f} s" if step else "–")
            cells.append(" → ".join(pair))
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    loads = {side: ", ".join(f"{results[side][n]['load_average']:.1f}" for n in sizes if n in results.get(side, {}))
             for side in ("before", "after")}
    return lines, loads


def report(_args):
    with open(os.path.join(HERE, "results_before.json")) as f:
        before = json.load(f)
    with open(os.path.join(HERE, "results_after.json")) as f:
        after = json.load(f)
    graphs = [g for g in GRAPHS if g[0] in after]
    meta = after[graphs[0][0]]["meta"]
    lines = [
        "# Canvas benchmark: large graphs",
        "",
        "Run: `bench/canvas/run_bench.py measure after --rounds 2 --loads 3` (then `report`); see run_bench.py.",
        "",
        "Chains of nodes (each one's output feeds the next one's input where both have the port; the "
        "GaussianBlur nodes have ksize (3, 3) and sigmaX 0 typed in) in the editor window of `orvane --run`, "
        f"under xvfb-run on a 1920x1080 screen (canvas {meta['view_size'][0]}x{meta['view_size'][1]} pixels), "
        "on a grid of 40 columns. The mixed graph repeats a graph as users build it: a variable into "
        "numpy.transpose, cv2.GaussianBlur and scipy.ndimage.gaussian_filter, an If-Else pair with an Unpack "
        "node on its first branch, a For Loop with its collector and a Print; two sliders into an image "
        "display; Kwargs into save-to-workspace; a file dialog. Medians over the rounds (single steps pooled: "
        "every add, 40 zoom and 40 pan steps, 15 repaints, 5 saves, the loads, 3 layouts and 3 chain runs per "
        "round). A step is the viewer's own zoom or pan call followed by an immediate repaint of the canvas. "
        "\"Longest time without a repaint\" is the longest gap between two paint events of any widget while "
        "load_session runs; the progress bar shows after half a second, so the goal is 0.5 s and 200 ms. "
        "\"Longest wait for an answer to the window manager's ping\" is the longest time a _NET_WM_PING "
        "sent to the window (by a separate program, one ping after the other, as desktops do) waited for its "
        "answer while the load ran. Memory per node is the resident memory the chain added, once right after "
        "it was built (no node drawn in full) and once after the whole graph was shown at 1:1, one "
        "view-sized part after the other (every node drawn in full). The chain run sets the text of a "
        "variable node at the head (and, for GaussianBlur, a numpy.transpose node turns it into an array) "
        "with every function node on AutoRun, and polls without sleeping until the last node has a new "
        "value; the mixed graph's chains are all started at once.",
        "",
        f"Machine: {meta['cpus']} shared cores (load average per round, before: "
        f"{before[graphs[0][0]]['meta']['load_average']}, after: {meta['load_average']}); RelWithDebInfo "
        "build, December 2026. Each cell: before → after (goal).",
        "",
        "| | " + " | ".join(title for *_, title in graphs) + " |",
        "|---|" + "---:|" * len(graphs),
    ]
    for key, label, scale, unit, goal in ROWS:
        cells = []
        for graph_key, *_ in graphs:
            b = shown(before.get(graph_key, {}), key, scale)
            a = shown(after[graph_key], key, scale)
            g = goal_for(key, goal, graph_key, after)
            text = f"{cell(b, unit)} → {cell(a, unit)}"
            if g is not None and a is not None:
                text += f" (≤ {cell(g, unit)}: {'met' if a <= g else 'missed'})"
            cells.append(text)
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    lines += ["", "![before and after](results.png)", ""]
    if "kinds" in after:
        lines += ["Load per node of each built-in kind (a graph of 1,000 nodes of one kind, loaded over itself):",
                  ""] + kinds_table(after) + [""]
    if "growth" in after:
        lines += ["Adding nodes to a growing graph (Unpack nodes added one by one, each selected as it is added; "
                  "the median of the 100 adds before 1,000 and before 10,000 nodes):", ""] + growth_table(after) + [""]
    lines += NOTES.format(after_commit=AFTER_COMMIT, status=STATUS).split("\n")
    if os.path.exists(os.path.join(HERE, "results_scale.json")):
        table, load = scale_table()
        lines += ["", "## Mixed graphs at scale", "", SCALE_NOTES.format(before=load["before"], after=load["after"]),
                  ""] + table + ["", SCALE_STATUS, ""]
    if os.path.exists(os.path.join(HERE, "results_longops.json")):
        table, load = long_operations_table()
        lines += ["", "## Long operations", "", LONG_OPERATION_NOTES.format(before=load["before"], after=load["after"]),
                  ""] + table + ["", LONG_OPERATION_STATUS, ""]
    with open(os.path.join(HERE, "results.md"), "w") as f:
        f.write("\n".join(lines))
    plot(before, after, graphs)


def plot(before, after, graphs):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    picked = [row for row in ROWS if row[0] in ("add_node", "load", "load_freeze", "all.zoom_step", "rss_per_node_kb", "save")]
    fig, axes = plt.subplots(2, 3, figsize=(12, 6.4))
    width = 0.38
    for ax, (key, label, scale, unit, goal) in zip(axes.flat, picked):
        xs = range(len(graphs))
        ax.bar([x - width / 2 for x in xs],
               [shown(before.get(g[0], {}), key, scale) or 0 for g in graphs], width,
               color="#b0b0b0", label="before")
        ax.bar([x + width / 2 for x in xs], [shown(after[g[0]], key, scale) or 0 for g in graphs], width,
               color="#2f7fbf", label="after")
        ax.set_xticks(list(xs))
        ax.set_xticklabels([g[3].replace(" ", "\n", 1) for g in graphs], fontsize=6)
        ax.set_title(label.split(" (")[0], fontsize=8)
        ax.set_ylabel(unit, fontsize=8)
        ax.set_yscale("log")
        ax.tick_params(labelsize=7)
    axes.flat[0].legend(fontsize=7)
    fig.suptitle("Large graphs: before and after (log scale)", fontsize=10)
    fig.tight_layout()
    fig.savefig(os.path.join(HERE, "results.png"), dpi=110)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    m = sub.add_parser("measure")
    m.add_argument("label")
    m.add_argument("--build", default=os.path.join(ROOT, "build"))
    m.add_argument("--rounds", type=int, default=3)
    m.add_argument("--loads", type=int, default=5)
    keys = [key for key, *_ in GRAPHS + EXTRA]
    m.add_argument("--graphs", nargs="+", default=keys, choices=keys)
    m.set_defaults(run=measure)
    s = sub.add_parser("scale", help="the rounds at scale of two builds, side by side (results_scale.json)")
    s.add_argument("--before", required=True, help="the build to compare with (another worktree's build folder)")
    s.add_argument("--after", default=os.path.join(ROOT, "build"))
    s.add_argument("--graphs", nargs="+", default=["scale", "open", "paste", "unpackload"],
                   choices=["scale", "open", "paste", "unpackload"])
    s.add_argument("--sizes", nargs="+", type=int, default=[], help="only the rounds of these node counts")
    s.set_defaults(run=measure_scale)
    o = sub.add_parser("longops", help="each long operation on mixed graphs, two builds side by side "
                                       "(results_longops.json)")
    o.add_argument("--before", required=True, help="the build to compare with (another worktree's build folder)")
    o.add_argument("--after", default=os.path.join(ROOT, "build"))
    o.add_argument("--sizes", nargs="+", type=int, default=LONG_OPERATION_SIZES)
    o.add_argument("--no-layout-from", type=int, default=10000, help="leave the layout out from this many nodes")
    o.set_defaults(run=measure_long_operations)
    r = sub.add_parser("report")
    r.set_defaults(run=report)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
