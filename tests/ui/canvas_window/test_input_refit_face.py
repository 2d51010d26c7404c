"""Single-line inputs set through the window's face (as a script or the Properties panel sets them),
undone and redone: each edited node is as wide as a node built with its texts, so a session saved,
loaded and saved again is unchanged, for the edited nodes as for the untouched ones."""

SCRIPT = r'''
import json, os
from orvane_ext_plexora.core.library_binder import LibraryBinder

home = os.environ["HOME"]
classes = []
for module, label, patterns in (("cv2", "plxrefit.functions", ["^imread$", "^threshold$"]),):
    classes += LibraryBinder(module, label, patterns, [], 10, None).get_node_classes()
made = plexora.register_node_classes(classes)
threshold = next(type_ for type_ in made if "threshold" in type_)
imread = next(type_ for type_ in made if "imread" in type_)

# Kind, input, a text longer than its first one, a short one. A Kwargs row's text is its key and
# its value. Inputs named in ADDED are made by the node's Add button, after the node is built.
CASES = [
    ("basic.variable.VAR", "var_value", "(10, 20, 30, 40, 50, 60, 70, 80, 90)", "1"),
    ("basic.unpack.Unpack", "indices", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "0"),
    ("dialog.OpenFileDialog", "selected_path", "/home/user/pictures/holiday/beach.png", "/a"),
    ("dialog.SaveFileDialog", "filter", "Images (*.png *.jpg *.tif *.bmp)", "*"),
    ("dialog.SaveFileDialog", "default_name", "thresholded_holiday_beach.png", "b"),
    ("basic.forloop.ForLoop", "input_end", "len(values) * 100000000000 + 3", "5"),
    ("basic.ifelse.IfElse", "statement_1", "x > 0 and len(values) > 10", "y"),
    ("basic.ifelse.IfElse", "statement_2", "x < 0 or len(values) < 10 or not values", "z"),
    ("basic.workspace.SaveToWorkspace", "name_input", "my_thresholded_result_image_of_the_beach", "r"),
    (threshold, "thresh", "127.00000000000001 + 0.5 * 3", "9"),
    (imread, "filename", "/home/user/pictures/holiday/beach.png", "a.png"),
    ("basic.kwargs.Kwargs", "arg_1", "size=[100, 200, 300, 400]", "k=2"),
]

ADDED = {"statement_2", "arg_1"}

def draw():
    plexora.grab(os.path.join(home, "shown.png"))

def nodes(path):
    with open(path) as file:
        return json.load(file)["nodes"]

def changes(first, second):
    a, b = nodes(first), nodes(second)
    assert a.keys() == b.keys(), (a.keys(), b.keys())
    return [(a[id_]["name"], key, a[id_][key], b[id_].get(key)) for id_ in a for key in a[id_]
            if a[id_][key] != b[id_].get(key)]

def saved_width(node):
    path = os.path.join(home, "width.json")
    plexora.save_session(path)
    return nodes(path)[node]["width"]

def save_load_save(name):
    """Saves, loads and saves again; what changed between the two saves."""
    first = os.path.join(home, name + "_1.json")
    second = os.path.join(home, name + "_2.json")
    plexora.save_session(first)
    plexora.load_session(first)
    draw()
    plexora.save_session(second)
    return changes(first, second)

failures = []
for type_, name, long_text, short_text in CASES:
    edited = plexora.add_node(type_, 0, 0)
    untouched = plexora.add_node(type_, 0, 400)
    if name in ADDED:
        for node in (edited, untouched):
            plexora.press_button(node, "Add")
    draw()
    width = saved_width(edited)
    steps = [("grown", long_text), ("shrunk", short_text), ("undone", None), ("redone", None)]
    for step, text in steps:
        if step == "undone":
            plexora.undo()
        elif step == "redone":
            plexora.redo()
        else:
            plexora.set_node_property(edited, name, text)
        draw()
        if step == "grown" and type_ != "basic.kwargs.Kwargs" and saved_width(edited) <= width:
            failures.append((type_, step, "the node did not grow", width))
        changed = save_load_save(step)
        if changed:
            failures.append((type_, step, changed))
    # An If-Else takes its paired end with it.
    while plexora.node_ids():
        plexora.delete_node(plexora.node_ids()[0])
assert not failures, "\n".join(map(repr, failures))
'''


def test_inputs_set_through_the_face_fit_as_built_so_save_load_save_changes_nothing(run_host):
    result = run_host(SCRIPT)
    assert result.returncode == 0, result.stderr[-4000:]


HIDDEN_OPTIONAL_SCRIPT = r'''
import json, os
from orvane_ext_plexora.core.library_binder import LibraryBinder

home = os.environ["HOME"]
made = []
for module, label, patterns in (("numpy", "plxhidden.functions", ["^transpose$"]),
                                ("cv2", "plxhidden.functions", ["^(GaussianBlur|cvtColor)$"])):
    made += plexora.register_node_classes(LibraryBinder(module, label, patterns, [], 10, None).get_node_classes())

def kind(name):
    return next(type_ for type_ in made if type_.split(".")[-2] == name)

# Function nodes with optional parameters hidden, and an input each set through the face.
CASES = [("GaussianBlur", "sigmaX", "2.25"), ("transpose", "a", "x"), ("cvtColor", "code", "COLOR_BGR2GRAY")]

def draw():
    plexora.grab(os.path.join(home, "shown.png"))

def nodes(path):
    with open(path) as file:
        return json.load(file)["nodes"]

def heights(path):
    plexora.save_session(path)
    return {record["name"]: record["height"] for record in nodes(path).values()}

def zoom_out():
    for _ in range(12):
        plexora.run_command("zoom_out")

session = os.path.join(home, "hidden.json")
for x, (name, _, _) in enumerate(CASES):
    plexora.add_node(kind(name), 300 * x, 0)
draw()
fresh = heights(session)
failures = []
for name, field, text in CASES:
    while plexora.node_ids():
        plexora.delete_node(plexora.node_ids()[0])
    plexora.run_command("reset_zoom")
    # Loaded far out and left there: the nodes are never drawn in full.
    zoom_out()
    plexora.load_session(session)
    draw()
    zoom_out()
    draw()
    node = next(id_ for id_ in plexora.node_ids() if plexora.node_type(id_) == kind(name))
    plexora.set_node_property(node, field, text)
    draw()
    plexora.run_command("reset_zoom")
    # Drawn at 1:1, the node takes the full drawing on the next turn of the event loop and is
    # laid out then; until that turn it keeps its far-out layout. Whether an earlier turn
    # already switched it depends on when the fits that follow a load come (later on a busy
    # machine), so the second picture gives it that turn in any case.
    draw()
    draw()
    first = os.path.join(home, name + "_1.json")
    shown = heights(first)
    if shown != fresh:
        failures.append((name, "heights", shown, fresh))
    plexora.load_session(first)
    draw()
    second = os.path.join(home, name + "_2.json")
    plexora.save_session(second)
    a, b = nodes(first), nodes(second)
    changed = [(a[id_]["name"], key, a[id_][key], b.get(id_, {}).get(key)) for id_ in a for key in a[id_]
               if a[id_][key] != b.get(id_, {}).get(key)]
    if changed or a.keys() != b.keys():
        failures.append((name, "save, load, save", changed))
assert not failures, "\n".join(map(repr, failures))
'''


def test_input_set_far_out_keeps_the_height_of_a_fresh_node_with_optional_parameters_hidden(run_host):
    result = run_host(HIDDEN_OPTIONAL_SCRIPT)
    assert result.returncode == 0, result.stderr[-4000:]
