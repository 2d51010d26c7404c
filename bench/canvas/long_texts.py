"""Long texts and many rows on the canvas, run in the host program:

    CANVAS_BENCH_PROBE=build/bench/canvas_probe xvfb-run -a -s "-screen 0 1920x1080x24" \\
        build/bin/orvane --run bench/canvas/long_texts.py --quit

Prints one JSON line of figures in seconds, each the median of ROUNDS (default 5):
- print_first_draw: the first repaint of the canvas showing a Print node whose text is one line
  of 300,000 characters, loaded from a session (the node's widgets are made and drawn then);
- kwargs_load: load_session of a session holding one Kwargs node with 1,000 rows.
"""

import json
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.environ["CANVAS_BENCH_PROBE"])
import canvas_probe as probe  # noqa: E402

ROUNDS = int(os.environ.get("CANVAS_BENCH_ROUNDS", "5"))
clock = time.perf_counter
folder = tempfile.mkdtemp(prefix="long_texts_")


def session_with(node_type, properties):
    """A session file holding one node of `node_type` with `properties` set."""
    for node in plexora.node_ids():
        plexora.delete_node(node)
    node = plexora.add_node(node_type, 0, 0)
    for name, value in properties.items():
        plexora.set_node_property(node, name, value)
    path = os.path.join(folder, node_type + ".json")
    plexora.save_session(path)
    return path


def print_first_draw(path):
    plexora.load_session(path)
    plexora.wait_for_loading()
    probe.fit_all()
    probe.settle()
    return probe.repaint()


def kwargs_load(path):
    start = clock()
    plexora.load_session(path)
    plexora.wait_for_loading()
    return clock() - start


line = "".join(chr(0x61 + i % 26) for i in range(300_000))
print_session = session_with("basic.print.Print", {"display": line})
rows = json.dumps([{"key": f"key{i}", "value": str(i)} for i in range(1, 1001)])
kwargs_session = session_with("basic.kwargs.Kwargs", {"kwargs_entries": rows})

figures = {
    "print_first_draw": statistics.median(print_first_draw(print_session) for _ in range(ROUNDS)),
    "kwargs_load": statistics.median(kwargs_load(kwargs_session) for _ in range(ROUNDS)),
}
print(json.dumps(figures))
