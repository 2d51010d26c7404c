"""The exported script computes what the graph computes, for the texts people type into fields.

Each row of the table is a small graph of the real window (`orvane --run`): a variable node or a
slider feeding function nodes (numpy, OpenCV, scipy.ndimage and a custom node with its own
enumeration, and custom functions whose names the script must not write as they stand), with one
field holding the row's text. The nodes run; the script the window exports
runs on its own in a fresh interpreter; every node's value must be the value the script computes
for it, and a node that fails must make the script fail the same way (for a required input the
node reports missing, the script's call misses that same argument). The saved session of each row,
converted outside the editor in a plain interpreter, gives the script the editor gave."""

import concurrent.futures
import json
import math
import os
import pickle
import subprocess
import sys

import numpy as np

PYTHON = "/usr/bin/python3.11"

# The custom node file: an enumeration whose members have names the script cannot write as they
# stand (a keyword, a name NFKC reads as another).
NODE_FILE = '''import enum

Mode = enum.Enum("Mode", [("ALPHA", 1), ("BETA", 2), ("class", 3), ("\\u210c", 4)])


def pick(x, mode: Mode = Mode.ALPHA):
    return (x, type(mode).__name__, repr(mode))
'''

# A node file named by a keyword, whose functions are named as the script's own names, as a name
# Python reads as another (a double-struck f, which NFKC makes "f"), and as that other name.
NAMES_FILE = '''import enum


class Kind(enum.Enum):
    SOFT = 1
    HARD = 2


def main(x, kind: Kind = Kind.SOFT):
    return ("main", x, repr(kind))


def logging(x):
    return ("logging", x)


def Any(x):
    return ("Any", x)


def Optional(x):
    return ("Optional", x)


def f(x):
    return ("f", x)


def _double_struck(x):
    return ("double-struck f", x)


_double_struck.__name__ = _double_struck.__qualname__ = "\\U0001d557"
globals()["\\U0001d557"] = _double_struck
'''

# Two node files that give the script the same names: a function and the enumeration class of its
# parameter, with members of other values (and one only the second has). Each node must call its own.
TWIN_FILE = '''import enum


class Level(enum.Enum):
    LOW = {low}
    HIGH = {high}{extra}


def blend(x, level: Level = Level.LOW):
    return ({tag!r}, x, repr(level))
'''
TWIN_FILES = {"plx_twin_a": TWIN_FILE.format(low=1, high=2, extra="", tag="a"),
              "plx_twin_b": TWIN_FILE.format(low=10, high=20, extra="\n    TOP = 30", tag="b")}

# graph -> (the function nodes in running order: label, type key, {port: label or ("var", text)},
# {field: text}; the field that takes the row's text, in every node labelled "fn..."). A label of a
# variable node is "var". A custom node's type key is its function's name, or "<file stem>.<name>".
GRAPHS = {
    "variable": ([("fn", "asarray", {"a": "var"}, {})], None),
    "asarray": ([("fn", "asarray", {}, {})], "a"),
    "slider": ([("fn", "multiply", {"x1": "slider"}, {})], "x2"),
    "threshold": ([("arr", "asarray", {"a": "var"}, {"dtype": "uint8"}),
                   ("fn", "threshold", {"src": "arr"}, {"thresh": "127", "maxval": "255"})], "type_param"),
    "erode": ([("arr", "asarray", {"a": "var"}, {"dtype": "uint8"}), ("fn", "erode", {"src": "arr"}, {})], "kernel"),
    "zoom_order": ([("fn", "zoom", {"input": "var"}, {"zoom": "2"})], "order"),
    "zoom_mode": ([("fn", "zoom", {"input": "var"}, {"zoom": "2", "order": "0"})], "mode"),
    "custom": ([("fn", "pick", {"x": "var"}, {})], "mode"),
    # The row's text names the custom function called.
    "named": ([("fn", None, {"x": "var"}, {})], None),
    "named_enum": ([("fn", "main", {"x": "var"}, {})], "kind"),
    "twins": ([("fn", "plx_twin_a.blend", {"x": "var"}, {}), ("fn_b", "plx_twin_b.blend", {"x": "var"}, {})], "level"),
}
VARIABLE_TEXT = {"threshold": "[[10, 200], [130, 40]]", "erode": "[[10, 200], [130, 40]]",
                 "zoom_order": "[[1.0, 2.0], [3.0, 4.0]]", "zoom_mode": "[[1.0, 2.0], [3.0, 4.0]]", "custom": "7",
                 "named": "7", "named_enum": "7", "twins": "7"}

# (graph, text): what people type. No row repeats another's shape.
ROWS = [
    # Into a variable node, whose value feeds numpy.asarray.
    ("variable", "[true, null]"), ("variable", ""), ("variable", "   "), ("variable", "None"),
    ("variable", "NONE"), ("variable", "none"), ("variable", "007"), ("variable", " 42 "), ("variable", "1e-3"),
    ("variable", "nan"), ("variable", "-Infinity"), ("variable", "TRUE"), ("variable", "false"),
    ("variable", '{"k": [1, 2.5]}'), ("variable", "(1, 'a')"), ("variable", "'quoted'"),
    ("variable", "hello world"), ("variable", "__import__('os').getcwd()"), ("variable", "1,2"),
    ("variable", "{[1]: 2}"), ("variable", "0x10"), ("variable", "1_000"), ("variable", "[NaN, Infinity]"),
    # Into numpy.asarray's field `a` (required).
    ("asarray", "nan"), ("asarray", "inf"), ("asarray", "TRUE"), ("asarray", "true"), ("asarray", "True"),
    ("asarray", "NONE"), ("asarray", "none"), ("asarray", "None"), ("asarray", ""), ("asarray", "1,2"),
    ("asarray", "1,"), ("asarray", "0x10"), ("asarray", "b'x'"), ("asarray", "[1, 2]"),
    ("asarray", "[true, null]"), ("asarray", " 7 "), ("asarray", "007"), ("asarray", "1e-3"),
    ("asarray", "(1, 2)"), ("asarray", '"it\'s"'), ("asarray", "{1, 2}"), ("asarray", "open('x', 'w')"),
    ("asarray", "a | b"), ("asarray", "1 # comment"), ("asarray", "-0.0"), ("asarray", "1j"),
    # Into numpy.multiply's x2, x1 fed by a slider.
    ("slider", "2"), ("slider", "2.5"), ("slider", " 3 "), ("slider", "-1e-3"), ("slider", "0b11"),
    ("slider", "INF"), ("slider", "Infinity"),
    # OpenCV's threshold type: constants, flags combined, wrong case, a word cv2 lacks.
    ("threshold", "THRESH_BINARY"), ("threshold", "THRESH_BINARY | THRESH_OTSU"),
    ("threshold", "cv2.THRESH_TOZERO"), ("threshold", "1"), ("threshold", "thresh_binary"),
    ("threshold", "TRUE"), ("threshold", "None"), ("threshold", "THRESH_TRUNC|8"),
    # OpenCV's erode kernel (required).
    ("erode", "None"), ("erode", "MORPH_RECT"), ("erode", "[[1, 1], [1, 1]]"),
    # scipy.ndimage.zoom's choice lists.
    ("zoom_order", "CUBIC"), ("zoom_order", "cubic"), ("zoom_order", "LINEAR | 0x2"), ("zoom_order", "3"),
    ("zoom_mode", "REFLECT"), ("zoom_mode", "'nearest'"), ("zoom_mode", "wrap"), ("zoom_mode", "NEAREST | 1"),
    # A custom node's own enumeration.
    ("custom", "BETA"), ("custom", "'BETA'"), ("custom", "beta"), ("custom", "2"), ("custom", " BETA"),
    ("custom", "Mode.BETA"), ("custom", "class"), ("custom", "\u210c"), ("custom", "ALPHA | BETA"),
    ("custom", "None"),
    # Custom functions whose names the script must not write as they stand.
    ("named", "main"), ("named", "logging"), ("named", "Any"), ("named", "Optional"), ("named", "\U0001d557"),
    ("named", "f"), ("named_enum", "HARD"), ("named_enum", "1"),
    # Two node files giving the same names: a member of both, of the second only, a plain value.
    ("twins", "HIGH"), ("twins", "TOP"), ("twins", "3"),
]

HOST = r'''
import json, os, pickle
import orvane_ext_plexora.customNodes as custom_package
from orvane_ext_plexora.core.library_binder import LibraryBinder
from orvane_ext_plexora.core.user_block_loader import UserBlockLoader
from orvane_ext_plexora.core import script_bridge

HOME = os.environ["HOME"]
CUSTOM_DIR = os.path.join(HOME, "customNodes")
# The custom-nodes folder, where the editor loads the node file and the script imports it from.
custom_package.__path__.append(CUSTOM_DIR)
with open(os.path.join(HOME, "table.json")) as file:
    table = json.load(file)

types = {}
for library, base, names in [("numpy", "numpy.functions", "asarray|multiply"), ("cv2", "cv2.functions", "threshold|erode"),
                             ("scipy.ndimage", "scipy.ndimage", "zoom")]:
    binder = LibraryBinder(library, base, ["^(%s)$" % names], [], 1000, None)
    for node_type in plexora.register_node_classes(binder.get_node_classes()):
        types[node_type.split(".")[-2]] = node_type
for node_type in plexora.register_node_classes(UserBlockLoader(CUSTOM_DIR).get_all_node_classes()):
    types[node_type.rsplit("_None_", 1)[1]] = node_type
    types[node_type.split(".")[2] + "." + node_type.rsplit("_None_", 1)[1]] = node_type

results = []
for index, row in enumerate(table["rows"]):
    chain, field, variable_text, text = row
    ids = {}
    if variable_text is not None:
        ids["var"] = plexora.add_node("basic.variable.VAR", 0, 0)
        plexora.set_node_property(ids["var"], "var_value", variable_text)
    if any("slider" in links.values() for _, _, links, _ in chain):
        ids["slider"] = plexora.add_node("basic.intslider.IntSlider", 0, 0)
        plexora.set_node_property(ids["slider"], "current_value", "5")
    for position, (label, kind, links, fields) in enumerate(chain):
        ids[label] = plexora.add_node(types[kind or text], 400 * (position + 1), 0)
        plexora.set_node_property(ids[label], "name", label)
        for port, source in links.items():
            plexora.connect(ids[source], "value" if source == "slider" else "out" if source == "var" else "result",
                            ids[label], port)
        for name, value in fields.items():
            plexora.set_node_property(ids[label], name, value)
        if label.startswith("fn") and field is not None:
            plexora.set_node_property(ids[label], field, text)
    nodes = {}
    for label, *_ in chain:
        plexora.run_node(ids[label])
        status = plexora.node_status(ids[label])
        nodes[label] = {"status": status, "message": plexora.node_message(ids[label]),
                        "value": plexora.output_value(ids[label], "result") if status == "valid" else None}
    if "var" in ids:
        nodes["var"] = {"status": "valid", "message": "", "value": plexora.output_value(ids["var"], "out")}
    session = os.path.join(HOME, "session_%d.json" % index)
    plexora.save_session(session)
    code = plexora.generated_code()
    converter = script_bridge.GraphToCodeConverter()
    with open(session) as file:
        converter.convert_session(json.load(file))
    names = {label: converter.variable_mapping[node] for label, node in ids.items() if label != "slider"}
    results.append({"nodes": nodes, "names": names, "code": code, "session": session})
    for node in ids.values():
        plexora.delete_node(node)
with open(os.path.join(HOME, "results.pickle"), "wb") as file:
    pickle.dump(results, file)
'''

# Runs one exported script as a program of its own; keeps main()'s locals and the failure.
RUNNER = r'''
import pickle, sys
import orvane_ext_plexora.customNodes as custom_package
custom_package.__path__.append(sys.argv[2])
captured = {}
def watch(frame, event, arg):
    if event == "return" and frame.f_code.co_name == "main" and frame.f_code.co_filename == "<script>":
        captured.update(frame.f_locals)
failure = None
sys.setprofile(watch)
try:
    exec(compile(open(sys.argv[1], encoding="utf-8").read(), "<script>", "exec"), {"__name__": "__main__"})
except Exception as error:
    failure = (type(error).__name__, str(error))
finally:
    sys.setprofile(None)
with open(sys.argv[3], "wb") as out:
    pickle.dump({"locals": captured, "failure": failure}, out)
'''

# Converts saved sessions outside the editor, in a plain interpreter.
OUTSIDE = r'''
import sys
import orvane_ext_plexora.customNodes as custom_package
custom_package.__path__.append(sys.argv[1])
from orvane_ext_plexora.core import script_bridge
for session in sys.argv[2:]:
    script_bridge.graph_to_code(session, session + ".py")
'''


def same(a, b):
    """Equal values of the same type, NaN equal to NaN, arrays by dtype, shape and elements."""
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        return (type(a) is type(b) and a.dtype == b.dtype and a.shape == b.shape
                and (np.array_equal(a, b, equal_nan=a.dtype.kind in "fc") if a.dtype.kind != "O"
                     else all(same(x, y) for x, y in zip(a.ravel().tolist(), b.ravel().tolist()))))
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    if isinstance(a, (tuple, list)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    return a == b


def mismatches(row, result, script):
    """What differs between the nodes and the script run on its own."""
    problems = []
    failure = script["failure"]
    failed = [label for label, node in result["nodes"].items() if node["status"] != "valid"]
    for label, node in result["nodes"].items():
        if node["status"] == "valid":
            name = result["names"][label]
            if name not in script["locals"]:
                problems.append(f"{label}: the script gave no value ({failure})")
            elif not same(node["value"], script["locals"][name]):
                problems.append(f"{label}: node {node['value']!r}, script {script['locals'][name]!r}")
            continue
        message = node["message"]
        if failure is None:
            problems.append(f"{label}: the node failed ({message[:120]}) but the script ran")
        elif "Missing required input(s): " in message:
            # The library names the argument as declared ("type" where the node shows "type_param").
            missing = [name.removesuffix("_param") for name in
                       message.split("Missing required input(s): ")[1].split(".")[0].split(", ")]
            if "missing" not in failure[1] or not all(f"'{name}'" in failure[1] for name in missing):
                problems.append(f"{label}: node misses {missing}, script failed with {failure}")
        elif not message.startswith(failure[0] + ":"):
            problems.append(f"{label}: node failed with {message[:120]!r}, script with {failure}")
    if failure is not None and not failed:
        problems.append(f"the script failed ({failure}) where every node ran")
    return problems


def test_the_exported_script_computes_what_the_nodes_compute(tmp_path, run_host):
    assert len(set(ROWS)) == len(ROWS)
    custom_dir = tmp_path / "customNodes"
    custom_dir.mkdir()
    (custom_dir / "plx_parity.py").write_text(NODE_FILE, encoding="utf-8")
    (custom_dir / "class.py").write_text(NAMES_FILE, encoding="utf-8")
    for stem, source in TWIN_FILES.items():
        (custom_dir / f"{stem}.py").write_text(source, encoding="utf-8")
    table = [(GRAPHS[graph][0], GRAPHS[graph][1], text if graph == "variable" else VARIABLE_TEXT.get(graph), text)
             for graph, text in ROWS]
    (tmp_path / "table.json").write_text(json.dumps({"rows": table}))
    host = run_host(HOST)
    assert host.returncode == 0, host.stderr[-3000:]
    results = pickle.loads((tmp_path / "results.pickle").read_bytes())
    assert len(results) == len(ROWS)

    runner = tmp_path / "runner.py"
    runner.write_text(RUNNER)

    def run(index):
        script = tmp_path / f"script_{index}.py"
        script.write_text(results[index]["code"], encoding="utf-8")
        out = tmp_path / f"script_{index}.pickle"
        done = subprocess.run([PYTHON, str(runner), str(script), str(custom_dir), str(out)], capture_output=True,
                              text=True, timeout=120, cwd=tmp_path)
        assert done.returncode == 0, done.stderr[-2000:]
        return pickle.loads(out.read_bytes())

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        scripts = list(pool.map(run, range(len(ROWS))))
    problems = []
    for row, result, script in zip(ROWS, results, scripts):
        problems += [f"{row}: {problem}" for problem in mismatches(row, result, script)]
    assert not problems, "\n".join(problems)

    # The same saved sessions, converted outside the editor, give the editor's scripts.
    outside = subprocess.run([PYTHON, "-c", OUTSIDE, str(custom_dir)] + [r["session"] for r in results],
                             capture_output=True, text=True, timeout=240, cwd=tmp_path)
    assert outside.returncode == 0, outside.stderr[-3000:]
    for row, result in zip(ROWS, results):
        with open(result["session"] + ".py", encoding="utf-8") as file:
            assert file.read() == result["code"], row
