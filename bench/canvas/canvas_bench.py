"""One round of the canvas benchmark on one graph, run in the host program by run_bench.py:

    orvane --run bench/canvas/canvas_bench.py --quit

with CANVAS_BENCH_OUT (the JSON file to write), CANVAS_BENCH_PROBE (the folder holding the
canvas_probe module), CANVAS_BENCH_GRAPH (unpack, transpose, gaussian or mixed; default unpack)
and optionally CANVAS_BENCH_NODES (default 1000) and CANVAS_BENCH_LOADS (default 5) in the
environment.

A chain of nodes (each one's output feeds the next one's input) is built on the canvas, saved,
loaded, zoomed, panned and laid out, and then run with AutoRun from a variable node at its head;
every figure is in seconds (memory in kB).
"""

import json
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.environ["CANVAS_BENCH_PROBE"])
import canvas_probe as probe  # noqa: E402
from orvane_ext_plexora.core.library_binder import LibraryBinder  # noqa: E402

NODES = int(os.environ.get("CANVAS_BENCH_NODES", "1000"))
LOADS = int(os.environ.get("CANVAS_BENCH_LOADS", "5"))
GRAPH = os.environ.get("CANVAS_BENCH_GRAPH", "unpack")
OUT = os.environ["CANVAS_BENCH_OUT"]
COLUMNS = 40
STEP_X, STEP_Y = 340.0, 220.0
VAR = "basic.variable.VAR"
clock = time.perf_counter


def function_type(library, base, function):
    binder = LibraryBinder(library, base, ["^(%s)$" % function], [], 1000, None)
    return plexora.register_node_classes(binder.get_node_classes())[0]


TRANSPOSE = function_type("numpy", "numpy.functions", "transpose")
GAUSSIAN = function_type("cv2", "cv2.functions", "GaussianBlur")
# Each kind: (type, input port, output port, properties a user would type).
KINDS = {
    "unpack": ("basic.unpack.Unpack", "in", "out_0", {}),
    "transpose": (TRANSPOSE, "a", "result", {}),
    "gaussian": (GAUSSIAN, "src", "result", {"ksize": "(3, 3)", "sigmaX": "0"}),
    "var": (VAR, None, "out", {}),
    "intslider": ("basic.intslider.IntSlider", "start", "value", {}),
    "floatslider": ("basic.floatslider.FloatSlider", "start", "value", {}),
    "kwargs": ("basic.kwargs.Kwargs", None, "out", {}),
    "print": ("basic.print.Print", "in", None, {}),
}
# The mixed graph repeats built-ins and functions; a pipe joins each node to the next where both
# have the port.
PATTERNS = {
    "unpack": ["unpack"], "transpose": ["transpose"], "gaussian": ["gaussian"],
    "mixed": ["var", "transpose", "gaussian", "unpack", "intslider", "floatslider", "kwargs", "print"],
}
PATTERN = PATTERNS[GRAPH]
FUNCTIONS = {TRANSPOSE, GAUSSIAN}


def rss_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def position(i):
    return (i % COLUMNS) * STEP_X, (i // COLUMNS) * STEP_Y


def clear():
    for node in plexora.node_ids():
        plexora.delete_node(node)
    probe.settle()


def kind_of(i):
    return KINDS[PATTERN[i % len(PATTERN)]]


def build_chain():
    adds, connects = [], []
    previous = None
    start = clock()
    for i in range(NODES):
        x, y = position(i)
        node_type, in_port, out_port, properties = kind_of(i)
        t = clock()
        node = plexora.add_node(node_type, x, y)
        adds.append(clock() - t)
        for name, text in properties.items():
            plexora.set_node_property(node, name, text)
        if previous is not None and previous[1] and in_port:
            t = clock()
            plexora.connect(previous[0], previous[1], node, in_port)
            connects.append(clock() - t)
        previous = (node, out_port)
    probe.settle()
    return adds, connects, clock() - start


def chain_runs(count=3):
    """AutoRun from the head: every function node on AutoRun, a variable node before each chain
    head; the time from setting the variables' text until the last node of every chain shows a
    new value (polled without sleeping)."""
    ids = plexora.node_ids()
    for node in ids:
        if plexora.node_type(node) in FUNCTIONS:
            plexora.set_autorun(node, True)
    kinds = [PATTERN[i % len(PATTERN)] for i in range(len(ids))]
    heads, tails = [], []
    if GRAPH == "mixed":
        heads = [node for node, kind in zip(ids, kinds) if kind == "var"]
        tails = [(node, "result") for node, kind in zip(ids, kinds) if kind == "gaussian"]
    else:
        var = plexora.add_node(VAR, -400.0, 0.0)
        head = ids[0]
        if GRAPH == "gaussian":
            converter = plexora.add_node(TRANSPOSE, -200.0, 0.0)
            plexora.set_autorun(converter, True)
            plexora.connect(var, "out", converter, "a")
            plexora.connect(converter, "result", head, KINDS[GRAPH][1])
        else:
            plexora.connect(var, "out", head, KINDS[GRAPH][1])
        heads = [var]
        tails = [(ids[-1], KINDS[GRAPH][2])]
    texts = ["abc", "xyz"] if GRAPH == "unpack" else ["[[1.5, 2.0], [3.0, 4.0]]", "[[5.5, 6.0], [7.0, 8.0]]"]
    probe.settle(10)
    times = []
    for run in range(count + 1):
        before = [plexora.output_value(node, port) for node, port in tails]
        t = clock()
        for head in heads:
            plexora.set_node_property(head, "var_value", texts[run % 2])
        deadline = t + 120.0
        while True:
            now = [plexora.output_value(node, port) for node, port in tails]
            if all(a is not None and a is not b for a, b in zip(now, before)):
                break
            if clock() > deadline:
                raise RuntimeError("the chain did not run to its end")
            probe.settle(1)
        if run:  # the first run warms the calls up
            times.append(clock() - t)
    return times


def steps(step, count):
    """Alternating steps there and back; the time of each with its repaint."""
    times = []
    for i in range(count):
        times.append(step(i % 2 == 0))
        probe.settle()
    return times


def frames(label):
    probe.settle(10)
    in_view = probe.items_in_view()
    zoom = probe.zoom()
    repaints = [probe.repaint() for _ in range(15)]
    zooms = steps(lambda forth: probe.zoom_step(0.1 if forth else -0.1), 40)
    # A drag of 20 screen pixels per mouse move.
    pan = 20.0 / probe.zoom()
    pans = steps(lambda forth: probe.pan_step(pan if forth else -pan, 0.0), 40)
    return {"view": label, "zoom": zoom, "items_in_view": in_view, "repaint": repaints, "zoom_step": zooms,
            "pan_step": pans}


def main():
    result = {"nodes": NODES, "graph": GRAPH, "view_size": probe.view_size()}
    clear()
    rss_before = rss_kb()
    adds, connects, total = build_chain()
    result["add_node"] = adds
    result["connect"] = connects
    result["build_total"] = total
    result["rss_per_node_kb"] = (rss_kb() - rss_before) / NODES
    assert len(plexora.node_ids()) == NODES

    path = os.path.join(tempfile.mkdtemp(), "chain.json")
    result["save"] = []
    for _ in range(5):
        t = clock()
        plexora.save_session(path)
        result["save"].append(clock() - t)
    result["session_bytes"] = os.path.getsize(path)

    result["load"], result["load_shown"], result["load_freeze"] = [], [], []
    for _ in range(LOADS):
        probe.watch_paints()
        t = clock()
        plexora.load_session(path)
        result["load"].append(clock() - t)
        result["load_freeze"].append(probe.longest_without_paint())
        probe.settle()
        probe.repaint()
        result["load_shown"].append(clock() - t)
        assert len(plexora.node_ids()) == NODES

    probe.fit_all()
    result["frames_all"] = frames("all nodes in view")
    plexora.run_command("reset_zoom")
    result["frames_normal"] = frames("1:1 zoom")

    result["auto_layout"] = []
    for _ in range(3):
        t = clock()
        plexora.auto_layout()
        probe.settle()
        result["auto_layout"].append(clock() - t)

    result["chain_run"] = chain_runs()

    with open(OUT, "w") as out:
        json.dump(result, out)
    print("%s: median add_node %.2f ms, load %.3f s, zoom step %.1f ms, chain run %.3f s" % (
        GRAPH, statistics.median(adds) * 1e3, statistics.median(result["load"]),
        statistics.median(result["frames_all"]["zoom_step"]) * 1e3, statistics.median(result["chain_run"])))


main()
