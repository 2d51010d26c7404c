"""Long texts and many rows on the canvas, run in the host program:

    CANVAS_BENCH_PROBE=build/bench/canvas_probe CANVAS_BENCH_OUT=long_texts.json \\
        xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/orvane --run bench/canvas/long_texts.py --quit

Writes to CANVAS_BENCH_OUT a JSON mapping of figures in seconds, each the median of
CANVAS_BENCH_ROUNDS (default 5):
- print_long_line: loading a session holding a Print node whose text is one line of 300,000
  characters and drawing it in full at 1:1 (its widgets are made and drawn then);
- print_short_line: the same with a line of 30 characters, for comparison;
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
    path = tempfile.mkstemp(suffix=".json", dir=folder)[1]
    plexora.save_session(path)
    return path


def load_and_draw(path):
    """Seconds from the load to the first frame that shows its node in full (1:1, in view)."""
    start = clock()
    plexora.load_session(path)
    plexora.wait_for_loading()
    probe.draw_all_in_full()
    return clock() - start


def kwargs_load(path):
    start = clock()
    plexora.load_session(path)
    plexora.wait_for_loading()
    return clock() - start


def line(length, round_):
    """A line of letters, another in each round: Qt's caches of shaped text do not carry over."""
    return "".join(chr(0x61 + (i + round_) % 26) for i in range(length))


def print_draws(length):
    sessions = [session_with("basic.print.Print", {"display": line(length, r)}) for r in range(ROUNDS)]
    return statistics.median(load_and_draw(path) for path in sessions)


rows = json.dumps([{"key": f"key{i}", "value": str(i)} for i in range(1, 1001)])
kwargs_session = session_with("basic.kwargs.Kwargs", {"kwargs_entries": rows})

figures = {
    "print_long_line": print_draws(300_000),
    "print_short_line": print_draws(30),
    "kwargs_load": statistics.median(kwargs_load(kwargs_session) for _ in range(ROUNDS)),
}
with open(os.environ["CANVAS_BENCH_OUT"], "w") as out:
    json.dump(figures, out)
