"""One round of the canvas benchmark, run in the host program by run_bench.py:

    orvane --run bench/canvas/canvas_bench.py --quit

with CANVAS_BENCH_OUT (the JSON file to write), CANVAS_BENCH_PROBE (the folder holding the
canvas_probe module) and optionally CANVAS_BENCH_NODES (default 1000) in the environment.

A chain of Unpack nodes (each one's out_0 feeds the next one's input) is built on the canvas,
saved, loaded, zoomed, panned and laid out; every figure is in seconds (memory in kB).
"""

import json
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.environ["CANVAS_BENCH_PROBE"])
import canvas_probe as probe  # noqa: E402

NODES = int(os.environ.get("CANVAS_BENCH_NODES", "1000"))
OUT = os.environ["CANVAS_BENCH_OUT"]
COLUMNS = 40
STEP_X, STEP_Y = 260.0, 160.0
UNPACK = "basic.unpack.Unpack"
clock = time.perf_counter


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


def build_chain():
    adds, connects = [], []
    previous = None
    start = clock()
    for i in range(NODES):
        x, y = position(i)
        t = clock()
        node = plexora.add_node(UNPACK, x, y)
        adds.append(clock() - t)
        if previous is not None:
            t = clock()
            plexora.connect(previous, "out_0", node, "in")
            connects.append(clock() - t)
        previous = node
    probe.settle()
    return adds, connects, clock() - start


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
    result = {"nodes": NODES, "view_size": probe.view_size()}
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

    result["load"], result["load_shown"] = [], []
    for _ in range(5):
        t = clock()
        plexora.load_session(path)
        result["load"].append(clock() - t)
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

    with open(OUT, "w") as out:
        json.dump(result, out)
    print("median add_node %.2f ms, load %.3f s, zoom step %.1f ms" % (
        statistics.median(adds) * 1e3, statistics.median(result["load"]),
        statistics.median(result["frames_all"]["zoom_step"]) * 1e3))


main()
