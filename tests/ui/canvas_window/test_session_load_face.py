"""A session loaded in the host program: the sliders' values reach the canvas as their texts show them."""

# A slider saved at a value past the default range, as a user leaves it after widening the range.
SCRIPT = '''
import json, os
home = os.environ["HOME"]
cases = [("basic.intslider.IntSlider", {"start": "0", "step": "5", "end": "200", "current_value": "150"}, 150),
         ("basic.floatslider.FloatSlider", {"start": "0.0", "step": "0.5", "end": "10.0", "current_value": "7.5"}, 7.5)]
for type_, texts, expected in cases:
    slider = plexora.add_node(type_, 0, 0)
    shown = plexora.add_node("basic.print.Print", 400, 0)
    plexora.connect(slider, "value", shown, "in")
    path = os.path.join(home, "slider.json")
    plexora.save_session(path)
    with open(path) as file:
        session = json.load(file)
    session["nodes"][slider]["custom"].update(texts)
    with open(path, "w") as file:
        json.dump(session, file)

    plexora.load_session(path)
    assert plexora.node_property(slider, "current_value") == texts["current_value"]
    value = plexora.output_value(slider, "value")
    assert value == expected and type(value) is type(expected), (type_, value)
    assert plexora.node_property(shown, "display").endswith(repr(expected)), plexora.node_property(shown, "display")
    later = plexora.add_node("basic.print.Print", 400, 300)
    plexora.connect(slider, "value", later, "in")
    assert plexora.node_property(later, "display").endswith(repr(expected)), plexora.node_property(later, "display")
    for node in plexora.node_ids():
        plexora.delete_node(node)
'''


def test_loaded_sliders_record_and_pass_on_the_value_their_texts_show(run_host):
    result = run_host(SCRIPT)
    assert result.returncode == 0, result.stderr


# A session that names a node type nobody has registered: loaded, saved and reloaded without
# losing the node, its values or its pipes; once the type is registered the node is the real one.
MISSING_TYPE_SCRIPT = '''
import json, os
from orvane_ext_plexora.core.library_binder import LibraryBinder
from orvane_ext_plexora.ui.canvas_window import SessionError

home = os.environ["HOME"]
[made] = plexora.register_node_classes(LibraryBinder("numpy", "plxsaved.functions", ["^add$"], [], 10, None)
                                       .get_node_classes())
add = plexora.add_node(made, 0, 0)
shown = plexora.add_node("basic.print.Print", 400, 0)
plexora.set_node_property(add, "x1", "20")
plexora.set_node_property(add, "x2", "1")
plexora.connect(add, "result", shown, "in")
first = os.path.join(home, "first.json")
plexora.save_session(first)
with open(first) as file:
    stored = json.load(file)
# The file as a machine without that package saved it: the type is one nobody registered.
missing = made.replace("plxsaved", "plxmissing")
stored["nodes"][add]["type_"] = missing
stored["nodes"][add]["custom"]["extra_note"] = ["kept", {"as": "is"}]
with open(first, "w") as file:
    json.dump(stored, file, indent=2)

plexora.load_session(first)
assert sorted(plexora.node_ids()) == sorted([add, shown]), plexora.node_ids()
assert plexora.node_type(add) == missing
assert plexora.node_status(add) == "error"
assert missing in plexora.node_message(add), plexora.node_message(add)
assert plexora.status_message() == "Session loaded: 1 node of 1 type not available: " + missing, \\
    plexora.status_message()
assert plexora.node_property(add, "x1") == "20"

second = os.path.join(home, "second.json")
plexora.save_session(second)
with open(second) as file:
    saved = json.load(file)
assert saved["nodes"][add] == stored["nodes"][add], (saved["nodes"][add], stored["nodes"][add])
assert saved["connections"] == stored["connections"], saved["connections"]
assert list(saved["nodes"]) == list(stored["nodes"])

plexora.load_session(second)
assert plexora.node_type(add) == missing

# The package arrives: the node becomes the real one, with its values and its pipe.
[real] = plexora.register_node_classes(LibraryBinder("numpy", "plxmissing.functions", ["^add$"], [], 10, None)
                                       .get_node_classes())
assert real == missing
assert sorted(plexora.node_ids()) == sorted([add, shown])
assert plexora.node_type(add) == missing
assert plexora.node_status(add) == "stale", plexora.node_status(add)
assert plexora.node_property(add, "x1") == "20" and plexora.node_property(add, "x2") == "1"
plexora.run_node(add)
assert int(plexora.output_value(add, "result")) == 21, plexora.node_message(add)
assert plexora.node_property(shown, "display").endswith("21"), plexora.node_property(shown, "display")
third = os.path.join(home, "third.json")
plexora.save_session(third)
with open(third) as file:
    restored = json.load(file)
assert restored["nodes"][add]["type_"] == missing
assert restored["connections"] == stored["connections"]

# A file that is no text is refused with a message, the graph left as it was.
binary = os.path.join(home, "binary.json")
with open(binary, "wb") as file:
    file.write(b"\\x89PNG\\r\\n\\x1a\\n\\x00\\xff\\xfe")
try:
    plexora.load_session(binary)
except SessionError as error:
    assert "not UTF-8" in str(error) and binary in str(error), str(error)
else:
    raise AssertionError("no SessionError")
assert sorted(plexora.node_ids()) == sorted([add, shown])
'''


def test_nodes_of_missing_types_are_kept_saved_unchanged_and_restored(run_host):
    result = run_host(MISSING_TYPE_SCRIPT)
    assert result.returncode == 0, result.stderr


# Parameters named like the node's own properties (colour, name, size, position): typed into their
# fields, saved, loaded again and passed to the call, while the node keeps its own colour, name and
# place.
OWN_NAMES_SCRIPT = '''
import json, os, sys
import numpy as np
from PIL import Image
from orvane_ext_plexora.core.library_binder import LibraryBinder

home = os.environ["HOME"]
with open(os.path.join(home, "boxes.py"), "w") as file:
    file.write("def box(text, width=3, height=2, name='box', pos=(0, 0), color=None):\\n"
               "    return (text, width, height, name, pos, color)\\n")
sys.path.insert(0, home)
[new] = plexora.register_node_classes(LibraryBinder("PIL.Image", "pil.image", ["^new$"], [], 10, None).get_node_classes())
[box] = plexora.register_node_classes(LibraryBinder("boxes", "boxes", ["^box$"], [], 10, None).get_node_classes())
image = plexora.add_node(new, 0, 0)
labels = plexora.add_node(box, 400, 0)
own = {node: {prop: plexora.node_property(node, prop) for prop in ("color", "name", "pos")} for node in (image, labels)}
typed = {image: {"mode": "RGB", "size": "(4, 3)", "input_color": "(0, 0, 255)"},
         labels: {"text": "'hi'", "input_width": "7", "input_height": "8", "input_name": "'tag'",
                  "input_pos": "(1, 2)", "input_color": "'red'"}}
for node, texts in typed.items():
    for prop, text in texts.items():
        plexora.set_node_property(node, prop, text)
path = os.path.join(home, "own_names.json")
plexora.save_session(path)
with open(path) as file:
    stored = json.load(file)["nodes"]
for node, texts in typed.items():
    custom = stored[node]["custom"]
    assert {prop: custom.get(prop) for prop in texts} == texts, custom
    assert stored[node]["color"] == own[node]["color"] and stored[node]["name"] == own[node]["name"], stored[node]

for node in plexora.node_ids():
    plexora.delete_node(node)
plexora.load_session(path)
for node, texts in typed.items():
    assert {prop: plexora.node_property(node, prop) for prop in texts} == texts
    plexora.run_node(node)
    assert plexora.node_status(node) == "valid", plexora.node_message(node)
    now = {prop: plexora.node_property(node, prop) for prop in own[node]}
    assert now == own[node], (now, own[node])
    # The node's size stays the one its drawing takes.
    assert plexora.node_property(node, "width") > 100 and plexora.node_property(node, "height") > 50
made = plexora.output_value(image, "result")
expected = Image.new("RGB", (4, 3), (0, 0, 255))
assert made.mode == expected.mode and made.size == expected.size
assert np.array_equal(np.asarray(made), np.asarray(expected))
assert plexora.output_value(labels, "result") == ("hi", 7, 8, "tag", (1, 2), "red")
# An edit of such a field is an edit like any other: the result goes stale and the next run takes it.
plexora.set_node_property(image, "input_color", "(0, 255, 0)")
assert plexora.node_status(image) == "stale"
plexora.run_node(image)
assert np.asarray(plexora.output_value(image, "result"))[0, 0].tolist() == [0, 255, 0]
'''


def test_parameters_named_like_the_nodes_own_properties_keep_their_values_through_a_session(run_host):
    result = run_host(OWN_NAMES_SCRIPT)
    assert result.returncode == 0, result.stderr[-3000:]


# numpy's concatenate once had its sequence input named "a2" (read from "(a1, a2, ...)" in its
# call line); sessions of that time store the pipe into "a2", the field "a2" and the old call line.
FORMER_PORT_SCRIPT = '''
import json, os
import numpy as np
from orvane_ext_plexora.core.library_binder import LibraryBinder

home = os.environ["HOME"]
types = {t.split(".")[-2]: t for t in plexora.register_node_classes(
    LibraryBinder("numpy", "numpy.functions", ["^(array|concatenate)$"], [], 10, None).get_node_classes())}
rows = plexora.add_node(types["array"], 0, 0)
plexora.set_node_property(rows, "object", "[[[1, 2]], [[3, 4]]]")
joined = plexora.add_node(types["concatenate"], 400, 0)
plexora.connect(rows, "result", joined, "seq")
plexora.set_node_property(joined, "axis", "1")
path = os.path.join(home, "former.json")
plexora.save_session(path)
with open(path) as file:
    stored = json.load(file)
custom = stored["nodes"][joined]["custom"]
assert "seq" in custom and custom["info"].startswith("Function: concatenate(seq, /, axis=0")
custom["a2"] = custom.pop("seq")
custom["info"] = 'Function: concatenate(a2, axis=0, out=None, dtype=None, casting="same_kind")\\n\\nOld text.'
for connection in stored["connections"]:
    if connection["in"] == [joined, "seq"]:
        connection["in"] = [joined, "a2"]
with open(path, "w") as file:
    json.dump(stored, file)

plexora.load_session(path)
plexora.run_node(rows)
plexora.run_node(joined)
assert plexora.node_status(joined) == "valid", plexora.node_message(joined)
expected = np.concatenate(np.array([[[1, 2]], [[3, 4]]]), axis=1)
assert np.array_equal(plexora.output_value(joined, "result"), expected)
assert plexora.node_property(joined, "info").startswith("Function: concatenate(seq, /, axis=0")
code = plexora.generated_code()
assert "numpy.concatenate(array, axis=1)" in code, code
plexora.save_session(path)
with open(path) as file:
    again = json.load(file)
assert {"out": [rows, "result"], "in": [joined, "seq"]} in again["connections"]
assert "a2" not in again["nodes"][joined]["custom"]
'''


def test_a_session_that_stored_a_former_input_name_loads_and_computes(run_host):
    result = run_host(FORMER_PORT_SCRIPT)
    assert result.returncode == 0, result.stderr[-3000:]


# Every built-in kind as it is added, and sliders as a user leaves them, saved, loaded and saved
# again: the second file is the first, and each slider gives the value it gave before.
RESAVE_SCRIPT = '''
import json, os

home = os.environ["HOME"]
kinds = sorted(t for t in plexora.node_types() if t.startswith("basic.") and t != "basic.ifelsemerge.IfElseMerge")
for index, kind in enumerate(kinds):
    plexora.add_node(kind, (index % 8) * 400.0, (index // 8) * 400.0)
edited = [("basic.floatslider.FloatSlider", {"start": "0.0", "step": "0.05", "end": "2.50", "current_value": "1.25"}),
          ("basic.floatslider.FloatSlider", {"start": "-1", "step": "0.2", "end": "1", "current_value": "0.35"}),
          ("basic.floatslider.FloatSlider", {"start": "0", "step": "1e-05", "end": "0.001", "current_value": "3e-05"}),
          ("basic.floatslider.FloatSlider", {"start": "0.5", "step": "0.25", "end": "10.0", "current_value": "10"}),
          ("basic.floatslider.FloatSlider", {"start": "0", "step": "0.5", "end": "2000000", "current_value": "1234567.5"}),
          ("basic.intslider.IntSlider", {"start": "0", "step": "5", "end": "200", "current_value": "150"}),
          ("basic.intslider.IntSlider", {"start": "-10", "step": "3", "end": "10", "current_value": "4"})]
sliders = [n for n in plexora.node_ids() if plexora.node_type(n).endswith("Slider")]
for index, (kind, texts) in enumerate(edited):
    node = plexora.add_node(kind, index * 400.0, 4000.0)
    for prop in ("start", "step", "end", "current_value"):
        plexora.set_node_property(node, prop, texts[prop])
    sliders.append(node)
values = {n: plexora.output_value(n, "value") for n in sliders}

first, second = os.path.join(home, "first.json"), os.path.join(home, "second.json")
plexora.save_session(first)
plexora.load_session(first)
plexora.save_session(second)
with open(first) as a, open(second) as b:
    saved, resaved = json.load(a), json.load(b)
changed = [(saved["nodes"][n]["type_"], key, saved["nodes"][n]["custom"].get(key), resaved["nodes"][n]["custom"].get(key))
           for n in saved["nodes"] for key in saved["nodes"][n]["custom"]
           if saved["nodes"][n]["custom"].get(key) != resaved["nodes"][n]["custom"].get(key)]
assert changed == [], changed
assert saved == resaved
again = {n: plexora.output_value(n, "value") for n in sliders}
assert {n: repr(v) for n, v in again.items()} == {n: repr(v) for n, v in values.items()}, (again, values)
'''


def test_a_session_saved_loaded_and_saved_again_is_unchanged(run_host):
    result = run_host(RESAVE_SCRIPT)
    assert result.returncode == 0, result.stderr[-3000:]


# A function node added far out and never drawn in full, run, switched and put on AutoRun through
# the face, saved and loaded: it acts and saves as a node drawn from the start does.
UNSEEN_SCRIPT = r'''
import json, os, time
from orvane_ext_plexora.core.library_binder import LibraryBinder

home = os.environ["HOME"]
linspace = plexora.register_node_classes(
    LibraryBinder("numpy", "plxunseen.functions", ["^linspace$"], [], 10, None).get_node_classes())[0]

def draw():
    plexora.grab(os.path.join(home, "shown.png"))

def settle(until, seconds=10):
    deadline = time.monotonic() + seconds
    while not until() and time.monotonic() < deadline:
        draw()
    return until()

def result(node):
    value = plexora.output_value(node, "result")
    return None if value is None else list(value)

def saved(path):
    plexora.save_session(path)
    with open(path) as file:
        return json.load(file)["nodes"]

# Where a node is and whether it is the one added last (selected) tell two nodes of a type apart.
PLACE = ("pos", "name", "selected")

def without_place(record):
    return {key: value for key, value in record.items() if key not in PLACE}

drawn = plexora.add_node(linspace, 0, 0)
draw()
unseen = plexora.add_node(linspace, 60000, 60000)
draw()
for node in (drawn, unseen):
    plexora.set_node_property(node, "start", "0")
    plexora.set_node_property(node, "stop", "2.5")
draw()

plexora.run_node(unseen)
assert plexora.node_status(unseen) == "valid", plexora.node_message(unseen)
assert len(result(unseen)) == 50 and result(unseen)[-1] == 2.5, result(unseen)
# AutoRun on: an edit runs it again.
plexora.set_autorun(unseen, True)
plexora.set_node_property(unseen, "stop", "5")
assert settle(lambda: plexora.node_status(unseen) == "valid" and result(unseen)[-1] == 5.0), result(unseen)
# Switched off, it sends None; on again, its values (AutoRun still on).
plexora.press_button(unseen, "Switch")
assert settle(lambda: plexora.node_status(unseen) == "valid" and result(unseen) is None), result(unseen)
plexora.press_button(unseen, "Switch")
assert settle(lambda: plexora.node_status(unseen) == "valid" and result(unseen) is not None), result(unseen)
# AutoRun off: an edit leaves it stale until Run.
plexora.press_button(unseen, "AutoRun")
plexora.set_node_property(unseen, "stop", "2.5")
draw()
assert plexora.node_status(unseen) == "stale"
plexora.press_button(unseen, "Run")
assert plexora.node_status(unseen) == "valid" and result(unseen)[-1] == 2.5, result(unseen)

# Saved, it is the node drawn from the start but for its place; loaded and saved again, unchanged.
plexora.run_node(drawn)
first = saved(os.path.join(home, "unseen_1.json"))
assert without_place(first[unseen]) == without_place(first[drawn]), \
    [(key, first[unseen].get(key), first[drawn].get(key)) for key in first[unseen]
     if key not in PLACE and first[unseen].get(key) != first[drawn].get(key)]
plexora.load_session(os.path.join(home, "unseen_1.json"))
draw()
second = saved(os.path.join(home, "unseen_2.json"))
# A loaded node shows the stale badge until it runs.
for node in (unseen, drawn):
    changed = [(key, first[node].get(key), second[node].get(key)) for key in first[node]
               if key != "icon" and first[node].get(key) != second[node].get(key)]
    assert not changed and first.keys() == second.keys(), changed
plexora.run_node(unseen)
assert plexora.node_status(unseen) == "valid" and result(unseen)[-1] == 2.5, result(unseen)
'''


def test_a_never_drawn_function_node_runs_switches_saves_and_loads_through_the_face(run_host):
    result = run_host(UNSEEN_SCRIPT)
    assert result.returncode == 0, result.stderr[-4000:]
