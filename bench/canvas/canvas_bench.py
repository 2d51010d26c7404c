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
import select
import statistics
import subprocess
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
HERE = os.path.join(os.getcwd(), "bench", "canvas")  # run from the repository (run_bench.py)
clock = time.perf_counter


def function_type(library, base, function):
    binder = LibraryBinder(library, base, ["^(%s)$" % function], [], 1000, None)
    return plexora.register_node_classes(binder.get_node_classes())[0]


TRANSPOSE = function_type("numpy", "numpy.functions", "transpose")
GAUSSIAN = function_type("cv2", "cv2.functions", "GaussianBlur")
ND_GAUSSIAN = function_type("scipy.ndimage", "scipy.ndimage.functions", "gaussian_filter")
IF_ELSE = "basic.ifelse.IfElse"
# Each kind: (type, input port, output port, properties a user would type). "ifelse_end" is the
# end node an If-Else node brings along (not added by itself).
KINDS = {
    "unpack": ("basic.unpack.Unpack", "in", "out_0", {}),
    "transpose": (TRANSPOSE, "a", "result", {}),
    "gaussian": (GAUSSIAN, "src", "result", {"ksize": "(3, 3)", "sigmaX": "0"}),
    "nd_gaussian": (ND_GAUSSIAN, "input", "result", {"sigma": "1"}),
    "var": (VAR, None, "out", {}),
    "ifelse": (IF_ELSE, "x", "branch 0", {}),
    "ifelse_end": (None, "branch 0", "out", {}),
    "forloop": ("basic.forloop.ForLoop", "iterable", "current", {}),
    "collector": ("basic.forloopcollector.ForLoopCollector", "item", "result", {}),
    "print": ("basic.print.Print", "in", None, {}),
    "intslider": ("basic.intslider.IntSlider", "start", "value", {}),
    "floatslider": ("basic.floatslider.FloatSlider", "start", "value", {}),
    "imagedisplay": ("basic.imagedisplay.ImageDisplay", "in", None, {}),
    "kwargs": ("basic.kwargs.Kwargs", None, "out", {}),
    "workspace": ("basic.workspace.SaveToWorkspace", "var", None, {}),
    "openfile": ("dialog.OpenFileDialog", None, "path", {}),
}
# The mixed graph repeats a graph as users build it: a picture through numpy, OpenCV and
# scipy.ndimage into an If-Else pair, a For Loop with its collector and a Print; sliders into an
# image display; Kwargs saved to the workspace; a file dialog. A pipe joins each node to the next
# where both have the port.
PATTERNS = {
    "unpack": ["unpack"], "transpose": ["transpose"], "gaussian": ["gaussian"],
    "mixed": ["var", "transpose", "gaussian", "nd_gaussian", "ifelse", "unpack", "ifelse_end", "forloop",
              "collector", "print", "intslider", "floatslider", "imagedisplay", "kwargs", "workspace", "openfile"],
}
PATTERN = PATTERNS.get("mixed" if GRAPH in ("scale", "open", "paste", "longops") else GRAPH, ["unpack"])
# The long-operations round lays the graph out too (CANVAS_BENCH_LAYOUT=0: not, as it takes
# minutes at 20,000 nodes).
LAYOUT = os.environ.get("CANVAS_BENCH_LAYOUT", "1") == "1"
# Run All sends this many items (each one waits 2 ms, so that the run lasts seconds).
RUN_ALL_ITEMS = 1000
# Only these of its steps, when given (comma-separated names), to look into a few.
ONLY = [name for name in os.environ.get("CANVAS_BENCH_ONLY", "").split(",") if name]
FUNCTIONS = {TRANSPOSE, GAUSSIAN, ND_GAUSSIAN}
# Every built-in kind, for the table of load per node by kind (an If-Else node comes with its end).
BUILT_IN_KINDS = ["unpack", "var", "ifelse", "forloop", "collector", "print", "intslider", "floatslider",
                  "imagedisplay", "kwargs", "workspace", "openfile", "dialog.OpenFolderDialog",
                  "dialog.SaveFileDialog", "dialog.SaveFolderDialog", "basic.backdrop.GroupingNode"]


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
        try:
            plexora.delete_node(node)
        except KeyError:
            pass  # the end of an If-Else node went with it
    probe.settle()


def build_chain():
    """The chain of NODES nodes; returns the add times, connect times, total time and the kind of
    each node in graph order."""
    adds, connects, kinds = [], [], []
    previous = None
    partner = None
    start = clock()
    i = 0
    while len(kinds) < NODES:
        kind = PATTERN[i % len(PATTERN)]
        if kind == "ifelse" and len(kinds) + 2 > NODES:
            kind = "unpack"
        node_type, in_port, out_port, properties = KINDS[kind]
        x, y = position(len(kinds))
        if node_type is None:
            node = partner
        else:
            t = clock()
            node = plexora.add_node(node_type, x, y)
            adds.append(clock() - t)
            kinds.append(kind)
            if kind == "ifelse":
                partner = plexora.node_property(node, "paired_node_id")
                kinds.append("ifelse_end")
        for name, text in properties.items():
            plexora.set_node_property(node, name, text)
        if previous is not None and previous[1] and in_port:
            t = clock()
            plexora.connect(previous[0], previous[1], node, in_port)
            connects.append(clock() - t)
        previous = (node, out_port)
        i += 1
    probe.settle()
    return adds, connects, clock() - start, kinds


def chain_runs(kinds, count=3):
    """AutoRun from the head: every function node on AutoRun, a variable node before each chain
    head; the time from setting the variables' text until the last node of every chain shows a
    new value (polled without sleeping)."""
    ids = plexora.node_ids()
    for node in ids:
        if plexora.node_type(node) in FUNCTIONS:
            plexora.set_autorun(node, True)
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


def watch_pings():
    """Starts pinging the window as a desktop does (a separate program); stop_pings() returns
    the longest wait for an answer."""
    stop = tempfile.NamedTemporaryFile(suffix=".stop", delete=False).name
    os.unlink(stop)
    pinger = subprocess.Popen([sys.executable, os.path.join(HERE, "ping_watch.py"), str(probe.window_id()), stop],
                              stdout=subprocess.PIPE, text=True)
    # The first answer (the window answers while events run): pinging runs.
    while not select.select([pinger.stdout], [], [], 0.01)[0]:
        probe.settle(1)
    pinger.stdout.readline()
    return pinger, stop


def stop_pings(watch):
    pinger, stop = watch
    open(stop, "w").close()
    while pinger.poll() is None:  # its last ping is answered while events run
        probe.settle(1)
    longest = float(pinger.stdout.read())
    os.unlink(stop)
    return longest


def timed_loads(path, count, nodes):
    """Loads the session `count` times; the load times, the times until shown, the longest times
    without a repaint and the longest waits for a ping answer."""
    loads, shown, freezes, pings = [], [], [], []
    for _ in range(count):
        pinging = watch_pings()
        probe.watch_paints()
        t = clock()
        plexora.load_session(path)
        loads.append(clock() - t)
        freezes.append(probe.longest_without_paint())
        probe.settle()
        probe.repaint()
        shown.append(clock() - t)
        pings.append(stop_pings(pinging))
        assert len(plexora.node_ids()) == nodes
    return loads, shown, freezes, pings


def kinds_round():
    """Load per node of each built-in kind: NODES nodes of one kind (If-Else nodes with their
    ends), saved and loaded LOADS times; seconds per node."""
    per_kind = {}
    path = os.path.join(tempfile.mkdtemp(), "kind.json")
    for kind in BUILT_IN_KINDS:
        node_type = KINDS[kind][0] if kind in KINDS else kind
        clear()
        while len(plexora.node_ids()) < NODES:
            x, y = position(len(plexora.node_ids()))
            plexora.add_node(node_type, x, y)
        nodes = len(plexora.node_ids())
        probe.settle()
        plexora.save_session(path)
        loads = timed_loads(path, LOADS, nodes)[0]
        per_kind[plexora.node_type(plexora.node_ids()[0])] = [load / nodes for load in loads]
    return {"nodes": NODES, "graph": GRAPH, "load_per_node": per_kind}


def growth_round():
    """Adding a node to a graph of 1,000 and of 10,000 Unpack nodes (the median of 100 adds each),
    and pasting 1,000 nodes into a graph of 1,000. The nodes are counted here: listing every node's
    id before each add (twice, as this round once did) costs ten times an add at 10,000 nodes and
    leaves the caches cold for it, which doubled the add's figure there."""
    clear()
    adds = []
    pasted = None
    count = 0
    while count < 10000:
        x, y = position(count)
        t = clock()
        plexora.add_node("basic.unpack.Unpack", x, y)
        adds.append((count, clock() - t))
        count += 1
        if count == 1000:
            probe.settle()
            plexora.run_command("select_all_nodes")
            plexora.run_command("copy_nodes")
            t = clock()
            plexora.run_command("paste_nodes")
            pasted = clock() - t
            count = len(plexora.node_ids())
            assert count == 2000
    assert len(plexora.node_ids()) == 10000
    near = lambda size: [time for count, time in adds if size - 100 <= count < size]
    return {"nodes": 10000, "graph": GRAPH, "add_at_1000": near(1000), "add_at_10000": near(10000),
            "paste_1000": pasted}


def drag_frames(passes=5, moves=25, step=16):
    """Paint times of the canvas while a real drag on the empty canvas (xdotool, through the X
    server) pans it back and forth `passes` times, `moves` moves of `step` pixels each way."""
    x, y = probe.empty_spot()
    line = ["mousemove", str(x), str(y), "mousedown", "1"]
    for _ in range(passes):
        for direction in (1, -1):
            for _ in range(moves):
                line += ["mousemove_relative", "--", str(direction * step), "0", "sleep", "0.016"]
    line += ["mouseup", "1"]
    probe.settle(10)
    probe.watch_frames()
    drag = subprocess.Popen(["xdotool"] + line)
    while drag.poll() is None:
        probe.settle(1)
    probe.settle(10)
    return probe.frames()


def scale_round():
    """A mixed graph of NODES nodes as users meet it at scale: the events an add causes, pan
    frames under real drags (graphs up to 5,000 nodes, drawn in full first), save and load, and
    deleting every node selected as a rubber band selects them."""
    result = {"nodes": NODES, "graph": GRAPH}
    clear()
    build_chain()
    probe.settle(10)
    x, y = position(NODES + COLUMNS)
    result["add_events"] = [probe.events_after(lambda: plexora.add_node("basic.unpack.Unpack", x + 20 * i, y))[1]
                            for i in range(20)]
    for _ in range(20):
        plexora.run_command("undo")
    probe.settle(10)
    if NODES <= 5000:
        probe.draw_all_in_full()
        probe.fit_all()
        for label, scale in (("full", 1.0), ("half", 0.5)):
            probe.set_scale(scale)
            result["pan_frames_" + label] = drag_frames()
    path = os.path.join(tempfile.mkdtemp(), "scale.json")
    result["save"] = []
    for _ in range(3):
        t = clock()
        plexora.save_session(path)
        result["save"].append(clock() - t)
    result["load"] = []
    for _ in range(2):
        t = clock()
        plexora.load_session(path)
        result["load"].append(clock() - t)
        probe.settle(10)
    if NODES <= 10000:
        probe.select_in_scene(True)
        t = clock()
        plexora.run_command("delete_nodes_and_pipes")
        result["delete_selected"] = clock() - t
        result["left_after_delete"] = len(plexora.node_ids())
    return result


def open_round():
    """The first Open of a mixed graph after the program starts, and a second one of the same
    file. Without the file (CANVAS_BENCH_SESSION), builds the graph and saves it there."""
    path = os.environ["CANVAS_BENCH_SESSION"]
    if not os.path.exists(path):
        build_chain()
        plexora.save_session(path)
        return {"nodes": NODES, "graph": GRAPH}
    opens = []
    for _ in range(2):
        t = clock()
        plexora.load_session(path)
        probe.settle(10)
        opens.append(clock() - t)
    return {"nodes": NODES, "graph": GRAPH, "first_open": opens[0], "later_open": opens[1]}


def unpack_load_round():
    """The load of a chain of NODES Unpack nodes (the later of two), to set the mixed loads against."""
    clear()
    build_chain()
    path = os.path.join(tempfile.mkdtemp(), "unpack.json")
    plexora.save_session(path)
    loads = []
    for _ in range(2):
        t = clock()
        plexora.load_session(path)
        loads.append(clock() - t)
        probe.settle(10)
    return {"nodes": NODES, "graph": GRAPH, "load": loads}


def paste_round():
    """Copy every node of a mixed graph of NODES nodes and paste them beside it; save and load
    the result."""
    clear()
    build_chain()
    plexora.run_command("select_all_nodes")
    plexora.run_command("copy_nodes")
    probe.settle(10)
    t = clock()
    plexora.run_command("paste_nodes")
    probe.settle(10)
    paste = clock() - t
    assert len(plexora.node_ids()) == 2 * NODES
    path = os.path.join(tempfile.mkdtemp(), "pasted.json")
    plexora.save_session(path)
    t = clock()
    plexora.load_session(path)
    probe.settle(10)
    return {"nodes": NODES, "graph": GRAPH, "paste": paste, "reload": clock() - t}


def timed_with_pings(call):
    """Runs `call` while the window is pinged as a desktop does; its seconds, the seconds of the
    events it leaves to run after it, and the longest wait for an answer to a ping over both."""
    pinging = watch_pings()
    t = clock()
    call()
    took = clock() - t
    t = clock()
    probe.settle()
    after = clock() - t
    return took, after, stop_pings(pinging)


def select_all():
    plexora.run_command("select_all_nodes")
    probe.settle()


def first_loop():
    return next(node for node in plexora.node_ids() if plexora.node_type(node) == KINDS["forloop"][0])


def zoom_to_click():
    """As a user comes near enough to the loop to click its buttons (far out, they are not
    drawn): the canvas at 1:1 around it. False when the canvas cannot be brought there (a build
    whose scene ended where the layout had put far nodes)."""
    x, y = plexora.node_position(first_loop())
    probe.show_at(x, y)
    probe.settle()
    return probe.shows(x, y)


def run_all():
    """Run All of the graph's first For Loop node over RUN_ALL_ITEMS items, as a click on its
    button runs it: the click posts the run, which goes to its last item from the event queue."""
    loop = first_loop()
    plexora.set_node_property(loop, "input_end", str(RUN_ALL_ITEMS))
    plexora.press_button(loop, "Run All")
    probe.settle()
    assert plexora.output_value(loop, "done") is True, "Run All did not reach the end of its items"


def undo_redo_undo(edit):
    """The steps undoing `edit`, redoing it and undoing it again: the graph is whole again after."""
    undo, redo = (lambda: plexora.run_command("undo")), (lambda: plexora.run_command("redo"))
    return [("undo_" + edit, undo), ("redo_" + edit, redo), ("undo_%s_again" % edit, undo)]


def long_operations_round():
    """Each operation on the whole of a mixed graph of NODES nodes that may last long, with the
    longest wait for a ping answer during it: save, load, fit, layout, theme switch (to light and
    back), copy, paste, undo and redo of the paste, delete, undo and redo of the delete, Run All."""
    clear()
    build_chain()
    probe.settle(10)
    path = os.path.join(tempfile.mkdtemp(), "long.json")
    themes = plexora.app_context.get_component("theme_manager")
    # Fit and layout take the whole graph: nothing selected.
    plexora.run_command("clear_node_selection")
    steps = [
        ("save", lambda: plexora.save_session(path)),
        ("load", lambda: plexora.load_session(path)),
        ("fit", lambda: plexora.run_command("fit_to_selection")),
        ("theme_light", lambda: themes.set_theme("light")),
        ("theme_dark", lambda: themes.set_theme("dark")),
        ("select_all", select_all),
        ("copy", lambda: plexora.run_command("copy_nodes")),
        ("paste", lambda: plexora.run_command("paste_nodes")),
        *undo_redo_undo("paste"),
        ("select_all_again", select_all),
        ("delete", lambda: plexora.run_command("delete_nodes_and_pipes")),
        *undo_redo_undo("delete"),
        ("run_all", run_all),
    ]
    if LAYOUT:
        steps.insert(3, ("layout", lambda: plexora.run_command("layout_graph_down")))
    if ONLY:
        steps = [step for step in steps if step[0] in ONLY]
    # What a user does before a step, not measured.
    before = {"run_all": zoom_to_click}
    result = {"nodes": NODES, "graph": GRAPH}
    for name, call in steps:
        if not before.get(name, lambda: True)():
            result[name] = None
            continue
        took, after, ping = timed_with_pings(call)
        result[name] = {"seconds": took, "after": after, "ping": ping}
    if not ONLY:
        assert len(plexora.node_ids()) == NODES
    return result


def main():
    if GRAPH == "kinds":
        result = kinds_round()
    elif GRAPH in ("scale", "open", "paste", "unpackload"):
        result = {"scale": scale_round, "open": open_round, "paste": paste_round, "unpackload": unpack_load_round}[GRAPH]()
    elif GRAPH == "growth":
        result = growth_round()
    elif GRAPH == "longops":
        result = long_operations_round()
    else:
        result = chain_round()
    with open(OUT, "w") as out:
        json.dump(result, out)


def chain_round():
    result = {"nodes": NODES, "graph": GRAPH, "view_size": probe.view_size()}
    clear()
    rss_before = rss_kb()
    adds, connects, total, kinds = build_chain()
    result["add_node"] = adds
    result["connect"] = connects
    result["build_total"] = total
    result["rss_per_node_kb"] = (rss_kb() - rss_before) / NODES
    assert len(plexora.node_ids()) == NODES
    # Every node drawn in full once, as a user looking over the graph draws it.
    probe.draw_all_in_full()
    result["rss_drawn_per_node_kb"] = (rss_kb() - rss_before) / NODES

    path = os.path.join(tempfile.mkdtemp(), "chain.json")
    result["save"] = []
    for _ in range(5):
        t = clock()
        plexora.save_session(path)
        result["save"].append(clock() - t)
    result["session_bytes"] = os.path.getsize(path)

    result["load"], result["load_shown"], result["load_freeze"], result["load_ping"] = timed_loads(path, LOADS, NODES)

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

    result["chain_run"] = chain_runs(kinds)
    print("%s: median add_node %.2f ms, load %.3f s, zoom step %.1f ms, chain run %.3f s" % (
        GRAPH, statistics.median(adds) * 1e3, statistics.median(result["load"]),
        statistics.median(result["frames_all"]["zoom_step"]) * 1e3, statistics.median(result["chain_run"])))
    return result


main()
