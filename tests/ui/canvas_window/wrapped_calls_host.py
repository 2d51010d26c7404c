"""Run in the host (`orvane --run`): every call of the table as a node of the editor window, fed real
images, with only the parameters a user would set (texts typed into the fields, members picked from
the choice lists). Each node's result is checked against the plain call with the library's own
defaults; the results, the references and the generated script go to a pickle for the test, which
runs the script on its own. A custom node and built-in nodes without input join them, and the
session, saved in the form older versions wrote, is loaded and computed again."""
import json
import os
import pickle
import sys

import cv2
import numpy as np
import scipy.ndimage as ndi
from PIL import Image

from orvane_ext_plexora.core.library_binder import LibraryBinder

sys.path.insert(0, os.environ["RESULT_EQUALITY_DIR"])
from result_equality import portable, same  # noqa: E402

HOME = os.environ["HOME"]
GREY_PNG = os.path.join(HOME, "grey.png")
_rows = np.arange(48, dtype=np.int32)[:, None]
_cols = np.arange(64, dtype=np.int32)[None, :]
cv2.imwrite(GREY_PNG, ((_rows * 7 + _cols * 3 + (_rows * _cols) % 17) % 256).astype(np.uint8))

# The reference inputs, made by the plain calls.
IMG = cv2.imread(GREY_PNG)
GRAY = cv2.cvtColor(IMG, cv2.COLOR_BGR2GRAY)
KERNEL = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (5, 5))
PIL_OPENED = Image.open(GREY_PNG)
PIL_ARRAY = Image.fromarray(GRAY)
ROTATION = cv2.getRotationMatrix2D((32, 24), 30, 1.0)


def drawn_rectangle():
    return cv2.rectangle(cv2.imread(GREY_PNG), (5, 5), (40, 30), (0, 0, 255))


def drawn_circle():
    return cv2.circle(cv2.imread(GREY_PNG), (20, 20), 9, (255, 0, 0), -1)


# name, library, function, {port: source case}, {property: text a user enters}, the plain call.
# A parameter named like one of the node's own properties ("color") has its field under
# "input_<name>". OpenCV's drawing calls draw into the image they are given, in the graph as in
# plain Python, so their canvases are images of their own and hold the drawing at the end.
CASES = [
    ("img", "cv2", "imread", {}, {"filename": GREY_PNG}, lambda: cv2.imread(GREY_PNG)),
    ("gray", "cv2", "cvtColor", {"src": "img"}, {"code": "COLOR_BGR2GRAY"},
     lambda: cv2.cvtColor(IMG, cv2.COLOR_BGR2GRAY)),
    ("imread_grey", "cv2", "imread", {}, {"filename": GREY_PNG, "flags": "IMREAD_GRAYSCALE"},
     lambda: cv2.imread(GREY_PNG, cv2.IMREAD_GRAYSCALE)),
    ("gaussian", "cv2", "GaussianBlur", {"src": "img"}, {"ksize": "(5, 5)", "sigmaX": "1.5"},
     lambda: cv2.GaussianBlur(IMG, (5, 5), 1.5)),
    ("blur", "cv2", "blur", {"src": "img"}, {"ksize": "(3, 3)"}, lambda: cv2.blur(IMG, (3, 3))),
    ("box", "cv2", "boxFilter", {"src": "gray"}, {"ddepth": "-1", "ksize": "(3, 5)"},
     lambda: cv2.boxFilter(GRAY, -1, (3, 5))),
    ("laplacian", "cv2", "Laplacian", {"src": "gray"}, {"ddepth": "-1"}, lambda: cv2.Laplacian(GRAY, -1)),
    ("sobel", "cv2", "Sobel", {"src": "gray"}, {"ddepth": "-1", "dx": "1", "dy": "0"},
     lambda: cv2.Sobel(GRAY, -1, 1, 0)),
    ("bilateral", "cv2", "bilateralFilter", {"src": "img"}, {"d": "5", "sigmaColor": "50", "sigmaSpace": "50"},
     lambda: cv2.bilateralFilter(IMG, 5, 50, 50)),
    ("canny", "cv2", "Canny", {"image": "gray"}, {"threshold1": "50", "threshold2": "150"},
     lambda: cv2.Canny(GRAY, 50, 150)),
    ("median", "cv2", "medianBlur", {"src": "img"}, {"ksize": "3"}, lambda: cv2.medianBlur(IMG, 3)),
    ("threshold", "cv2", "threshold", {"src": "gray"}, {"thresh": "127", "maxval": "255", "type_param": "THRESH_BINARY"},
     lambda: cv2.threshold(GRAY, 127, 255, cv2.THRESH_BINARY)),
    ("adaptive", "cv2", "adaptiveThreshold", {"src": "gray"},
     {"maxValue": "255", "adaptiveMethod": "ADAPTIVE_THRESH_GAUSSIAN_C", "thresholdType": "THRESH_BINARY",
      "blockSize": "11", "C": "2"},
     lambda: cv2.adaptiveThreshold(GRAY, 255, cv2.ADAPTIVE_THRESH_GAUSSIAN_C, cv2.THRESH_BINARY, 11, 2)),
    ("resize", "cv2", "resize", {"src": "img"}, {"dsize": "(32, 24)"}, lambda: cv2.resize(IMG, (32, 24))),
    ("resize_area", "cv2", "resize", {"src": "img"}, {"dsize": "(32, 24)", "interpolation": "INTER_AREA"},
     lambda: cv2.resize(IMG, (32, 24), interpolation=cv2.INTER_AREA)),
    ("kernel", "cv2", "getStructuringElement", {}, {"shape": "MORPH_ELLIPSE", "ksize": "(5, 5)"},
     lambda: cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (5, 5))),
    ("opening", "cv2", "morphologyEx", {"src": "gray", "kernel": "kernel"}, {"op": "MORPH_OPEN"},
     lambda: cv2.morphologyEx(GRAY, cv2.MORPH_OPEN, KERNEL)),
    ("dilate", "cv2", "dilate", {"src": "img", "kernel": "kernel"}, {}, lambda: cv2.dilate(IMG, KERNEL)),
    ("in_range", "cv2", "inRange", {"src": "img"}, {"lowerb": "(40, 40, 40)", "upperb": "(200, 200, 200)"},
     lambda: cv2.inRange(IMG, (40, 40, 40), (200, 200, 200))),
    ("flip", "cv2", "flip", {"src": "img"}, {"flipCode": "1"}, lambda: cv2.flip(IMG, 1)),
    ("equalize", "cv2", "equalizeHist", {"src": "gray"}, {}, lambda: cv2.equalizeHist(GRAY)),
    ("border", "cv2", "copyMakeBorder", {"src": "gray"},
     {"top": "2", "bottom": "3", "left": "4", "right": "5", "borderType": "BORDER_REFLECT"},
     lambda: cv2.copyMakeBorder(GRAY, 2, 3, 4, 5, cv2.BORDER_REFLECT)),
    ("nd_gaussian", "scipy.ndimage", "gaussian_filter", {"input": "gray"}, {"sigma": "2"},
     lambda: ndi.gaussian_filter(GRAY, 2)),
    ("nd_median", "scipy.ndimage", "median_filter", {"input": "gray"}, {"size": "3"},
     lambda: ndi.median_filter(GRAY, 3)),
    ("nd_uniform", "scipy.ndimage", "uniform_filter", {"input": "gray"}, {"size": "5"},
     lambda: ndi.uniform_filter(GRAY, 5)),
    ("nd_maximum_wrap", "scipy.ndimage", "maximum_filter", {"input": "gray"}, {"size": "3", "mode": "WRAP"},
     lambda: ndi.maximum_filter(GRAY, 3, mode="wrap")),
    ("nd_sobel", "scipy.ndimage", "sobel", {"input": "gray"}, {}, lambda: ndi.sobel(GRAY)),
    ("nd_zoom", "scipy.ndimage", "zoom", {"input": "gray"}, {"zoom": "0.5"}, lambda: ndi.zoom(GRAY, 0.5)),
    ("nd_rotate", "scipy.ndimage", "rotate", {"input": "gray"}, {"angle": "30"}, lambda: ndi.rotate(GRAY, 30)),
    ("nd_rotate_chosen", "scipy.ndimage", "rotate", {"input": "gray"},
     {"angle": "30", "order": "LINEAR", "mode": "NEAREST"},
     lambda: ndi.rotate(GRAY, 30, order=1, mode="nearest")),
    ("nd_shift", "scipy.ndimage", "shift", {"input": "gray"}, {"shift": "(2.5, -3)"},
     lambda: ndi.shift(GRAY, (2.5, -3))),
    ("np_mean", "numpy", "mean", {"a": "img"}, {}, lambda: np.mean(IMG)),
    ("np_mean_axis", "numpy", "mean", {"a": "img"}, {"axis": "2"}, lambda: np.mean(IMG, axis=2)),
    ("np_sqrt", "numpy", "sqrt", {"x": "gray"}, {}, lambda: np.sqrt(GRAY)),
    ("np_clip", "numpy", "clip", {"a": "gray"}, {"a_min": "10", "a_max": "200"}, lambda: np.clip(GRAY, 10, 200)),
    ("np_transpose", "numpy", "transpose", {"a": "img"}, {}, lambda: np.transpose(IMG)),
    ("np_max", "numpy", "max", {"a": "img"}, {"axis": "0"}, lambda: np.max(IMG, axis=0)),
    ("np_std", "numpy", "std", {"a": "gray"}, {}, lambda: np.std(GRAY)),
    # numpy's documented call lines: a parenthesised group is one sequence and "/" makes what
    # precedes it positional, bracketed parameters included.
    ("np_concatenate", "numpy", "concatenate", {}, {"seq": "[[1, 2], [3, 4, 5]]"},
     lambda: np.concatenate([[1, 2], [3, 4, 5]])),
    ("np_concatenate_axis", "numpy", "concatenate", {}, {"seq": "[[[1, 2]], [[3, 4]]]", "axis": "1"},
     lambda: np.concatenate([[[1, 2]], [[3, 4]]], axis=1)),
    ("np_where", "numpy", "where", {}, {"condition": "[True, False, True]", "x": "[1, 2, 3]", "y": "[7, 8, 9]"},
     lambda: np.where([True, False, True], [1, 2, 3], [7, 8, 9])),
    ("np_where_alone", "numpy", "where", {}, {"condition": "[True, False, True]"},
     lambda: np.where([True, False, True])),
    # Words that are no Python literal reach the node's call as the text typed, as do texts float()
    # reads but the language does not; the script passes the same texts.
    ("np_array_true", "numpy", "array", {}, {"object": "true"}, lambda: np.array("true")),
    ("np_array_false", "numpy", "array", {}, {"object": "false"}, lambda: np.array("false")),
    ("np_array_none", "numpy", "array", {}, {"object": "none"}, lambda: np.array("none")),
    ("np_array_upper", "numpy", "array", {}, {"object": "TRUE"}, lambda: np.array("TRUE")),
    ("np_array_nan", "numpy", "array", {}, {"object": "nan"}, lambda: np.array("nan")),
    ("pil_open", "PIL.Image", "open", {}, {"fp": GREY_PNG}, lambda: Image.open(GREY_PNG)),
    ("pil_array", "PIL.Image", "fromarray", {"obj": "gray"}, {}, lambda: Image.fromarray(GRAY)),
    ("pil_new", "PIL.Image", "new", {}, {"mode": "L", "size": "(4, 3)"}, lambda: Image.new("L", (4, 3))),
    ("pil_blend", "PIL.Image", "blend", {"im1": "pil_open", "im2": "pil_array"}, {"alpha": "0.25"},
     lambda: Image.blend(PIL_OPENED, PIL_ARRAY, 0.25)),
    ("canvas_r", "cv2", "imread", {}, {"filename": GREY_PNG}, drawn_rectangle),
    ("rectangle", "cv2", "rectangle", {"img": "canvas_r"},
     {"pt1": "(5, 5)", "pt2": "(40, 30)", "input_color": "(0, 0, 255)"}, drawn_rectangle),
    ("canvas_c", "cv2", "imread", {}, {"filename": GREY_PNG}, drawn_circle),
    ("circle", "cv2", "circle", {"img": "canvas_c"},
     {"center": "(20, 20)", "radius": "9", "input_color": "(255, 0, 0)", "thickness": "-1"}, drawn_circle),
    ("pil_new_colour", "PIL.Image", "new", {}, {"mode": "L", "size": "(4, 3)", "input_color": "200"},
     lambda: Image.new("L", (4, 3), 200)),
    # Flags combined with "|", with or without the module's prefix, and integers among them.
    ("rotation", "cv2", "getRotationMatrix2D", {}, {"center": "(32, 24)", "angle": "30", "scale": "1.0"},
     lambda: ROTATION),
    ("warp_inverse", "cv2", "warpAffine", {"src": "img", "M": "rotation"},
     {"dsize": "(64, 48)", "flags": "INTER_LINEAR | WARP_INVERSE_MAP"},
     lambda: cv2.warpAffine(IMG, ROTATION, (64, 48), flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP)),
    ("warp_prefixed", "cv2", "warpAffine", {"src": "img", "M": "rotation"},
     {"dsize": "(64, 48)", "flags": "cv2.INTER_NEAREST | cv2.WARP_INVERSE_MAP | 0"},
     lambda: cv2.warpAffine(IMG, ROTATION, (64, 48), flags=cv2.INTER_NEAREST | cv2.WARP_INVERSE_MAP)),
    ("imread_any", "cv2", "imread", {}, {"filename": GREY_PNG, "flags": "IMREAD_ANYDEPTH | IMREAD_ANYCOLOR"},
     lambda: cv2.imread(GREY_PNG, cv2.IMREAD_ANYDEPTH | cv2.IMREAD_ANYCOLOR)),
    ("eroded", "cv2", "erode", {"src": "gray", "kernel": "kernel"}, {"iterations": "2"},
     lambda: cv2.erode(GRAY, KERNEL, iterations=2)),
    # A None the library needs and nobody set (normalize's dst) is passed as the node passes it.
    ("normalized", "cv2", "normalize", {"src": "gray"}, {}, lambda: cv2.normalize(GRAY, None)),
]

# Parameters a node passes as None although nobody set them, because the library needs a value.
FILLED = {"normalized": ["dst"]}

IDENTIFIER_BASES = {"cv2": "cv2.functions", "scipy.ndimage": "scipy.ndimage", "numpy": "numpy.functions",
                    "PIL.Image": "pil.image"}


def node_types():
    """The node type of each (library, function), as the palette builds them."""
    wanted = {}
    for _, library, function, *_ in CASES:
        wanted.setdefault(library, set()).add(function)
    types = {}
    for library, functions in wanted.items():
        patterns = ["^(%s)$" % "|".join(sorted(functions))]
        binder = LibraryBinder(library, IDENTIFIER_BASES[library], patterns, [], 1000, None)
        for node_type in plexora.register_node_classes(binder.get_node_classes()):
            types[(library, node_type.split(".")[-2])] = node_type
    return types


types = node_types()
ids = {}
failures = []
own_colours = {}
for index, (name, library, function, links, properties, _) in enumerate(CASES):
    node = plexora.add_node(types[(library, function)], 400 * (index % 6), 300 * (index // 6))
    plexora.set_node_property(node, "name", name)
    ids[name] = node
    own_colours[name] = plexora.node_property(node, "color")
    for port, source in links.items():
        plexora.connect(ids[source], "result", node, port)
    for prop, text in properties.items():
        plexora.set_node_property(node, prop, text)

# A typed colour parameter leaves the node's own colour as it was.
for name, colour in own_colours.items():
    if plexora.node_property(ids[name], "color") != colour:
        failures.append(f"{name}: the node's own colour became {plexora.node_property(ids[name], 'color')!r}")

for name, *_ in CASES:
    plexora.run_node(ids[name])

results = {}
for name, library, function, links, properties, reference in CASES:
    node = ids[name]
    value = plexora.output_value(node, "result")
    expected = reference()
    if plexora.node_status(node) != "valid":
        failures.append(f"{name}: node {plexora.node_status(node)}: {plexora.node_message(node)[:300]}")
    elif not same(value, expected):
        failures.append(f"{name}: node gives {value!r:.200} where the plain call gives {expected!r:.200}")
    results[name] = {"reference": portable(expected), "links": links, "properties": sorted(properties),
                     "filled": FILLED.get(name, [])}

# What choice fields show before anyone touches them: the member the default is or whose value it
# is, else nothing (the library's default).
SHOWN = {("img", "flags"): "", ("gaussian", "borderType"): "", ("resize", "interpolation"): "",
         ("nd_gaussian", "mode"): "REFLECT", ("nd_zoom", "order"): "CUBIC", ("nd_zoom", "mode"): "CONSTANT"}
for (name, prop), text in SHOWN.items():
    if plexora.node_property(ids[name], prop) != text:
        failures.append(f"{name}: {prop} shows {plexora.node_property(ids[name], prop)!r}, not {text!r}")

# A required choice nobody picked stays missing.
unpicked = plexora.add_node(types[("cv2", "cvtColor")], 0, 3000)
plexora.connect(ids["img"], "result", unpicked, "src")
plexora.run_node(unpicked)
if plexora.node_status(unpicked) != "error" or "Missing required input(s): code." not in plexora.node_message(unpicked):
    failures.append(f"cvtColor without a code: {plexora.node_status(unpicked)} {plexora.node_message(unpicked)[:200]}")
plexora.delete_node(unpicked)

# None typed into a required field leaves it missing, as an empty field does.
for library, function, links, properties, missing in [
        ("cv2", "erode", {"src": "gray"}, {"kernel": "None", "iterations": "2"}, "kernel"),
        ("numpy", "array", {}, {"object": "None"}, "object")]:
    typed_none = plexora.add_node(types[(library, function)], 0, 3000)
    for port, source in links.items():
        plexora.connect(ids[source], "result", typed_none, port)
    for prop, text in properties.items():
        plexora.set_node_property(typed_none, prop, text)
    plexora.run_node(typed_none)
    if (plexora.node_status(typed_none) != "error"
            or f"Missing required input(s): {missing}." not in plexora.node_message(typed_none)):
        failures.append(f"{function} with None typed: {plexora.node_status(typed_none)} "
                        f"{plexora.node_message(typed_none)[:200]}")
    plexora.delete_node(typed_none)

# A custom node: the script imports its function from the node file's module.
CUSTOM_DIR = os.path.join(HOME, "customNodes")
os.makedirs(CUSTOM_DIR, exist_ok=True)
with open(os.path.join(CUSTOM_DIR, "plx_brighten.py"), "w") as source:
    source.write('''import numpy as np

SHIFT = 10


def _clip(values):
    return np.clip(values, 0, 255)


def brighten(image, amount=SHIFT):
    """Adds amount to every pixel, clipped to 8 bits."""
    return _clip(image.astype(np.int16) + amount).astype(np.uint8)


if __name__ == "__main__":
    raise SystemExit("a node file, not a script")
''')
from orvane_ext_plexora.core.user_block_loader import UserBlockLoader  # noqa: E402

[brighten_type] = [t for t in plexora.register_node_classes(UserBlockLoader(CUSTOM_DIR).get_all_node_classes())
                   if t.endswith("brighten")]
brightened = plexora.add_node(brighten_type, 0, 3300)
plexora.set_node_property(brightened, "name", "brightened")
plexora.connect(ids["gray"], "result", brightened, "image")
plexora.set_node_property(brightened, "amount", "30")
plexora.run_node(brightened)
custom_expected = np.clip(GRAY.astype(np.int16) + 30, 0, 255).astype(np.uint8)
if plexora.node_status(brightened) != "valid" or not same(plexora.output_value(brightened, "result"), custom_expected):
    failures.append(f"custom node: {plexora.node_status(brightened)} {plexora.node_message(brightened)[:300]}")
results["brightened"] = {"reference": portable(custom_expected), "links": {"image": "gray"}, "properties": ["amount"],
                         "filled": []}

# Built-in nodes without a value to work on: the script gives what the graph gives, and writes no
# statement that would only fail on None.
VARIABLES = {"var_empty": "", "var_blank": "   ", "var_word": "None", "var_number": " 42 ", "var_json": "[true, null]"}
values = {}
for index, (name, text) in enumerate(VARIABLES.items()):
    node = plexora.add_node("basic.variable.VAR", 400 * index, 3600)
    plexora.set_node_property(node, "name", name)
    plexora.set_node_property(node, "var_value", text)
    values[name] = plexora.output_value(node, "out")
unpack = plexora.add_node("basic.unpack.Unpack", 0, 3900)
plexora.set_node_property(unpack, "name", "unpacked")
ifelse = plexora.add_node("basic.ifelse.IfElse", 400, 3900)
plexora.set_node_property(ifelse, "name", "chosen")

# What a session of the old form (written before function nodes kept the parameters they fill
# with None) computes once loaded.
code = plexora.generated_code()
session_path = os.path.join(HOME, "old_form.json")
plexora.save_session(session_path)
with open(session_path) as file:
    session = json.load(file)
for record in session["nodes"].values():
    record.get("custom", {}).pop("_filled_with_none", None)
with open(session_path, "w") as file:
    json.dump(session, file)
plexora.load_session(session_path)
for name, *_ in CASES:
    plexora.run_node(ids[name])
for name, library, function, links, properties, reference in CASES:
    if plexora.node_status(ids[name]) != "valid" or not same(plexora.output_value(ids[name], "result"), reference()):
        failures.append(f"{name} from the old session form: {plexora.node_status(ids[name])} "
                        f"{plexora.node_message(ids[name])[:300]}")

with open(os.path.join(HOME, "wrapped_calls.pickle"), "wb") as out:
    pickle.dump({"code": code, "reloaded_code": plexora.generated_code(), "results": results, "values": values,
                 "failures": failures}, out)
