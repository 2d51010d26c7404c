"""AutoRun in the editor window, run in the host program by run_bench.py:

    orvane --run bench/callableblock/window_bench.py --quit

with AUTORUN_BENCH_OUT (the JSON file to write), AUTORUN_BENCH_PROBE (the folder holding the
autorun_probe module), AUTORUN_BENCH_ROUNDS (iterations per case) and optionally
AUTORUN_BENCH_CASES (the keys of the cases to run, space-separated) and AUTORUN_BENCH_TAB (the
host's panel page in front, "Log" when not given) in the environment.

Two graphs, each timed against the same calls in a plain Python loop in the same run, the two sides
taking turns going first:
  opencv  an image reader and 20 cv2.GaussianBlur nodes with AutoRun on, every node and its widgets
          in view; from a click on the reader's Run to the last node's new value (the script polls
          for it, turning the event loop without sleeping); grey and colour 1024x1024, with the
          code panel closed and open, the host's log page in front
  chain   1,000 numpy.transpose nodes on a 2x2 array with AutoRun on, from the head's Run to the
          last node's new value; per node beyond its calls
Times in seconds. Beside the wall-clock times, the CPU time of the GUI thread (where the editor works
and the plain loop runs; OpenCV's worker threads not counted) during each side's run: its
difference is the editor's own work, which a loaded machine stretches but does not add to by
preempting it.
"""

import json
import os
import statistics
import sys
import time

import cv2
import numpy as np

from orvane_ext_plexora.core.library_binder import LibraryBinder

sys.path.insert(0, os.environ["AUTORUN_BENCH_PROBE"])
import autorun_probe as probe  # noqa: E402

OUT = os.environ["AUTORUN_BENCH_OUT"]
ROUNDS = int(os.environ.get("AUTORUN_BENCH_ROUNDS", "15"))
TAB = os.environ.get("AUTORUN_BENCH_TAB", "Log")
CASES = os.environ.get("AUTORUN_BENCH_CASES", "").split() or None  # all when not named
BLURS = 20
CHAIN = 1000
clock = time.perf_counter
cpu_clock = time.thread_time


def register(package, identifier, names):
    patterns = ["^%s$" % name for name in names]
    types = plexora.register_node_classes(LibraryBinder(package, identifier, patterns, [], 10, None).get_node_classes())
    return {name: next(t for t in types if t.startswith("%s.%s." % (identifier, name))) for name in names}


def clear():
    for node in plexora.node_ids():
        plexora.delete_node(node)
    probe.settle(300)


# The turns of the event loop that did work (longer than 0.2 ms) during the last editor run.
BUSY_TURNS = []
# The canvas's paints during the last editor run: (count, pixels, union width, union height).
PAINTS = [(0, 0, 0, 0)]


def wait_for_new(node, before, limit=120.0):
    """Turns the event loop without sleeping until the node's result is a new value."""
    start = clock()
    del BUSY_TURNS[:]
    probe.count_canvas_paints()
    while plexora.output_value(node, "result") is before:
        took = probe.turn()
        if took > 0.0002:
            BUSY_TURNS.append(took)
        if clock() - start > limit:
            raise RuntimeError("no new value from %s: %s" % (node, plexora.node_message(node)))
    PAINTS[:] = [probe.canvas_paints()]


def timed(side):
    """Runs one side: (wall-clock seconds, CPU seconds of this thread)."""
    cpu_start = cpu_clock()
    start = clock()
    side()
    return clock() - start, cpu_clock() - cpu_start


def paired(editor, plain):
    """Editor and plain times over ROUNDS iterations, the two sides taking turns going first."""
    editors, plains, turns, paints = [], [], [], []
    for i in range(ROUNDS):
        if i % 2 == 0:
            plains.append(timed(plain))
            editors.append(timed(editor))
        else:
            editors.append(timed(editor))
            plains.append(timed(plain))
        turns.append(list(BUSY_TURNS))
        paints.append(PAINTS[0])
        probe.settle(100)
    added = [e[0] - p[0] for e, p in zip(editors, plains)]
    added_cpu = [e[1] - p[1] for e, p in zip(editors, plains)]
    return {"editor": statistics.median(e[0] for e in editors), "plain": statistics.median(p[0] for p in plains),
            "added": statistics.median(added), "added_all": added,
            "editor_all": [e[0] for e in editors], "plain_all": [p[0] for p in plains],
            "editor_cpu": statistics.median(e[1] for e in editors), "plain_cpu": statistics.median(p[1] for p in plains),
            "added_cpu": statistics.median(added_cpu), "added_cpu_all": added_cpu,
            "busy_turns": statistics.median(len(t) for t in turns),
            "busy_turn_seconds": statistics.median(sum(t) for t in turns), "turns_of_each_run": turns,
            "canvas_paints": statistics.median(p[0] for p in paints),
            "canvas_pixels_painted": statistics.median(p[1] for p in paints), "paints_of_each_run": paints}


def opencv_case(types, colour, code_open):
    clear()
    plexora.show_code(code_open)
    path = os.path.join(os.environ["HOME"], "bench_%s.png" % ("colour" if colour else "grey"))
    rng = np.random.default_rng(1)
    shape = (1024, 1024, 3) if colour else (1024, 1024)
    cv2.imwrite(path, cv2.GaussianBlur(rng.integers(0, 256, shape, dtype=np.uint8), (9, 9), 0))
    flags = cv2.IMREAD_COLOR if colour else cv2.IMREAD_GRAYSCALE

    reader = plexora.add_node(types["imread"], 0, 0)
    plexora.set_node_property(reader, "filename", path)
    plexora.set_node_property(reader, "flags", "IMREAD_COLOR" if colour else "IMREAD_GRAYSCALE")
    previous, nodes = reader, []
    for i in range(BLURS):
        node = plexora.add_node(types["GaussianBlur"], ((i + 1) % 7) * 420, ((i + 1) // 7) * 300)
        plexora.set_node_property(node, "ksize", "(5, 5)")
        plexora.set_node_property(node, "sigmaX", "0")
        plexora.connect(previous, "result", node, "src")
        plexora.set_autorun(node, True)
        nodes.append(node)
        previous = node
    plexora.run_command("clear_node_selection")
    plexora.run_command("fit_to_selection")
    probe.settle(500)
    last = nodes[-1]

    def editor():
        before = plexora.output_value(last, "result")
        plexora.press_button(reader, "Run")
        wait_for_new(last, before)

    def plain():
        x = cv2.imread(path, flags)
        for _ in range(BLURS):
            x = cv2.GaussianBlur(x, (5, 5), 0)

    editor()
    expected = cv2.imread(path, flags)
    for _ in range(BLURS):
        expected = cv2.GaussianBlur(expected, (5, 5), 0)
    assert np.array_equal(plexora.output_value(last, "result"), expected)
    shot = os.environ.get("AUTORUN_BENCH_SHOT")
    if shot:
        plexora.grab(shot % ("%s_code_%s" % ("colour" if colour else "grey", "open" if code_open else "closed")))
    return paired(editor, plain)


def chain_case(types):
    clear()
    plexora.show_code(False)
    head = previous = None
    for i in range(CHAIN):
        node = plexora.add_node(types["transpose"], (i % 40) * 260.0, (i // 40) * 160.0)
        if previous is None:
            head = node
            plexora.set_node_property(node, "a", "[[1, 2], [3, 4]]")
        else:
            plexora.connect(previous, "result", node, "a")
            plexora.set_autorun(node, True)
        previous = node
    last = previous
    plexora.run_command("clear_node_selection")
    plexora.run_command("fit_to_selection")
    probe.settle(1000)
    start_value = np.array([[1, 2], [3, 4]])

    def editor():
        before = plexora.output_value(last, "result")
        plexora.run_node(head)  # its button is not drawn with the whole chain in view
        wait_for_new(last, before)

    def plain():
        x = start_value
        for _ in range(CHAIN):
            x = np.transpose(x)

    editor()
    assert np.array_equal(plexora.output_value(last, "result"), start_value)
    result = paired(editor, plain)
    result["per_node_beyond_calls"] = result["added"] / CHAIN
    result["per_node_beyond_calls_cpu"] = result["added_cpu"] / CHAIN
    return result


def main():
    # The host's log page in front, where the nodes' records arrive (or another page).
    assert probe.show_tab(TAB)
    types = register("cv2", "cv2.functions", ["imread", "GaussianBlur"])
    types.update(register("numpy", "numpy.functions", ["transpose"]))
    results = {"rounds": ROUNDS}
    for colour in (False, True):
        for code_open in (False, True):
            key = "opencv_%s_code_%s" % ("colour" if colour else "grey", "open" if code_open else "closed")
            if CASES is None or key in CASES:
                results[key] = opencv_case(types, colour, code_open)
    if CASES is None or "chain" in CASES:
        results["chain"] = chain_case(types)
    with open(OUT, "w") as handle:
        json.dump(results, handle, indent=1)


main()
