"""What the editor holds on to for changes that are not undo steps, in the real window.

Run in the host, from the repository:
    UNRECORDED_PROBE=build/bench/canvas_probe build/bin/orvane --run bench/nodegraph/unrecorded_window.py --quit
Builds a For Loop over UNRECORDED_ITEMS items (default 1,000) feeding a collector, makes one undo
step (the loop's end), then clicks Run All UNRECORDED_ROUNDS times (default 5). Each item changes
the collector's count text without an undo step. After every round it prints the process's resident
memory and the heap in use (glibc's mallinfo2) to the file UNRECORDED_OUT, one JSON line per round.
"""

import ctypes
import json
import os
import sys

sys.path.insert(0, os.environ["UNRECORDED_PROBE"])
import canvas_probe as probe  # noqa: E402

ITEMS = int(os.environ.get("UNRECORDED_ITEMS", "1000"))
ROUNDS = int(os.environ.get("UNRECORDED_ROUNDS", "5"))
OUT = open(os.environ["UNRECORDED_OUT"], "w")


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
                 "fordblks", "keepcost")]


libc = ctypes.CDLL("libc.so.6")
libc.mallinfo2.restype = MallInfo2


def heap_in_use():
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


def resident():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS")


def run_all(loop):
    plexora.press_button(loop, "Run All")
    probe.settle()
    assert plexora.output_value(loop, "done") is True, "Run All did not reach the end of its items"
    plexora.press_button(loop, "Reset")
    probe.settle()


loop = plexora.add_node("basic.forloop.ForLoop", 0, 0)
collector = plexora.add_node("basic.forloopcollector.ForLoopCollector", 400, 0)
plexora.connect(loop, "current", collector, "item")
plexora.set_node_property(loop, "input_end", str(ITEMS))
probe.settle(10)
start = {"heap": heap_in_use(), "rss": resident()}
print(json.dumps({"round": 0, **start}), file=OUT, flush=True)
for round_number in range(1, ROUNDS + 1):
    run_all(loop)
    now = {"heap": heap_in_use(), "rss": resident()}
    print(json.dumps({"round": round_number, **now,
                      "heap_growth": now["heap"] - start["heap"], "rss_growth": now["rss"] - start["rss"]}),
          file=OUT, flush=True)
