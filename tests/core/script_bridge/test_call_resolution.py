"""Call targets, import lines and argument lists of function nodes."""
import sys
import types

import pytest


@pytest.mark.parametrize("node_type, expected", [
    ("", ""), ("cv2", ""), ("basic.variable.VAR", "basic.variable.VAR"),
    ("cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode", "cv2.GaussianBlur"),
    ("pil.image.open.pil_image_openNode", "PIL.Image.open"), ("pil.image", "PIL.Image"), ("pil", ""),
    ("a.functions.functions.f.fNode", "a.functions.f"),
])
def test_callable_paths(bridge, node_type, expected):
    assert bridge.GraphToCodeConverter()._callable_path_from_node_type(node_type) == expected


@pytest.mark.parametrize("node, expected", [
    ({"type_": "cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode"}, ("cv2.GaussianBlur", ["import cv2"])),
    ({"type_": "pil.image.open.pil_image_openNode"}, ("Image.open", ["from PIL import Image"])),
    ({"type_": "pil.imagefilter.GaussianBlur.pil_imagefilter_GaussianBlurNode"},
     ("ImageFilter.GaussianBlur", ["from PIL import ImageFilter"])),
    ({"type_": "scipy.ndimage.gaussian_filter.scipy_ndimage_gaussian_filterNode"},
     ("scipy.ndimage.gaussian_filter", ["import scipy.ndimage"])),
    ({"type_": "np.MeanNode", "name": "mean"}, ("numpy.mean", ["import numpy"])),
    ({"name": "Gaussian Blur!"}, ("gaussian_blur", [])),
    ({"name": "!!!"}, ("", [])),
    ({"type_": "custom.nodes.blur_tools.CustomNode_blur_tools_None_sharpen",
      "custom": {"info": "Custom Function: sharpen"}},
     ("sharpen", ["from orvane_ext_plexora.customNodes.blur_tools import sharpen"])),
    ({"type_": "custom.nodes.blur_tools.CustomNode_blur_tools_None_sharpen_Fallback",
      "custom": {"info": "Custom Function: sharpen"}},
     ("sharpen", ["from orvane_ext_plexora.customNodes.blur_tools import sharpen"])),
    ({"type_": "custom.nodes.blur_tools.CustomNode_blur_tools_None_sharpen"},
     ("tools.None_sharpen", ["from orvane_ext_plexora.customNodes.blur import tools"])),
    ({"type_": "custom.nodes.Filters.CustomNode_blur_tools_Filters_smooth", "name": "Filters.smooth",
      "custom": {"info": "Custom Function: Filters.smooth"}},
     ("Filters.smooth", ["from orvane_ext_plexora.customNodes.blur_tools import Filters"])),
    ({"type_": "ext.tissue_counter.CustomNode_orvane_ext_tissue_counter_tissue_counter_count_cells",
      "custom": {"info": "Custom Function: count_cells\nSignature: count_cells(image)"}},
     ("orvane_ext_tissue_counter.api.count_cells", ["import orvane_ext_tissue_counter.api"])),
    ({"type_": "ext.orvane_ext_demo.demo.CustomNode_orvane_ext_demo_demo_go_Fallback", "custom": {"info": "x"}},
     ("orvane_ext_demo.api.go", ["import orvane_ext_demo.api"])),
    ({"type_": "ext.demo.Thing"}, ("", [])),
    ({"type_": "ext.demo.CustomNode_bad-name_demo_go"}, ("", [])),
    ({"type_": "cv2.functions.f(1).xNode"}, ("", [])),
    ({"name": "class"}, ("", [])),
])
def test_resolution(bridge, node, expected):
    assert bridge.GraphToCodeConverter()._resolve_function_call("n", node) == expected


@pytest.mark.parametrize("path, expected", [
    ("cv2.ximgproc.Foo.bar", ("Foo.bar", ["from cv2.ximgproc import Foo"])),
    ("numpy.linalg.norm", ("numpy.linalg.norm", ["import numpy.linalg"])), ("len", ("len", [])), ("", ("", [])),
])
def test_package_calls(bridge, path, expected):
    assert bridge.GraphToCodeConverter()._package_call_and_imports(path) == expected


def params(bridge, custom, signature=None, connections=(), variables=None, nodes=None):
    converter = bridge.GraphToCodeConverter()
    node = {"type_": "m.functions.f.m_functions_fNode", "custom": dict(custom)}
    if signature:
        node["custom"]["info"] = "Function: f" + signature
    converter.nodes = {"n": node, **(nodes or {})}
    converter.connections = [{"out": list(o), "in": ["n", port]} for o, port in connections]
    converter.variable_mapping = variables or {}
    return converter._get_function_params("n", node)


@pytest.mark.parametrize("custom, signature, expected", [
    ({"b": "2", "a": "1"}, None, ["a=1", "b=2"]),
    ({"a": "1", "b": "2"}, "(a, b=0)", ["1", "b=2"]),
    ({"b": "2"}, "(a, b=0)", ["b=2"]),
    ({"a": "1"}, "(a, b=0)", ["1"]),
    ({"a": "1", "b": "", "c": "3"}, "(a, b, c)", ["1", "c=3"]),
    ({"z": "", "a": "1"}, "(z, a, /)", ["1"]),
    # An optional positional parameter left out before one that is given goes as None (where's x
    # when only y is set), as the node passes it; at the end it stays out.
    ({"condition": "0", "x": "", "y": "2"}, "(condition, x=None, y=None, /)", ["0", "None", "2"]),
    ({"condition": "0", "x": "1", "y": ""}, "(condition, x=None, y=None, /)", ["0", "1"]),
    ({"kwarg_z": "1", "arg_1": "2", "x": "3", "**kwargs": "4"}, None, ["2", "x=3", "kwarg_z=1"]),
    ({"sigma": "1", "input_sigma": "2", "_hidden": "3", "label": "4", "input_switch": "True"}, None, ["sigma=1"]),
    ({"x=1,y": "2", "ok": "3"}, None, ["ok=3"]),
    # Keys other node kinds store are arguments where the signature names them (numpy.take).
    ({"a": "[10, 20, 30]", "indices": "[2, 0]", "label": "x"}, "(a, indices, axis=None)", ["[10, 20, 30]", "[2, 0]"]),
    ({"x": "1", "label": "'t'"}, "(x, label=None)", ["1", "label='t'"]),
    # A parameter named like the node's documentation has its field under input_info.
    ({"x": "1", "input_info": "'note'"}, "(x, info=None)", ["1", "info='note'"]),
    # A parameter literally named input_<name> keeps its name.
    ({"x": "1", "input_scale": "2"}, "(x, input_scale=1)", ["1", "input_scale=2"]),
    # The node's call: the None the node fills in for the library is passed (normalize's dst); a
    # None nobody set is left out, and so is a None typed into a required field, which the node
    # reports missing (the script's call then fails for it). NONE is no literal: the node passes it.
    ({"src": "1", "kernel": " None "}, "(src, kernel, dst=None)", ["1"]),
    ({"src": "1", "kernel": "NONE"}, "(src, kernel, dst=None)", ["1", "'NONE'"]),
    ({"src": "1", "dst": "None", "alpha": "None", "mask": "", "_filled_with_none": "dst, mask"},
     "(src, dst=None, alpha=None, mask=None)", ["1", "dst=None", "mask=None"]),
    ({"src": "1", "dst": "None"}, "(src, dst=None)", ["1"]),
    ({"src": "1", "kernel": ""}, "(src, kernel, dst=None)", ["1"]),
])
def test_argument_lists(bridge, custom, signature, expected):
    assert params(bridge, custom, signature) == expected


def test_star_args_take_values_then_unpackings(bridge):
    nodes = {"v": {"type_": "basic.variable.VAR"}, "k": {"type_": "basic.kwargs.Kwargs"}}
    for order in ([("k", "out"), ("v", "out")], [("v", "out"), ("k", "out")]):
        got = params(bridge, {"a": "1"}, "(*args, a=0)", [(o, "*args") for o in order], {"v": "var", "k": "kw"}, nodes)
        assert got == ["var", "**kw", "a=1"]


def test_kwargs_port_names_keywords_after_the_source(bridge):
    nodes = {"s": {"type_": "numpy.functions.x.xNode", "name": "3 Blur"}, "p": {"type_": "t", "name": "!!"},
             "k": {"type_": "basic.kwargs.Kwargs"}}
    got = params(bridge, {}, None, [(("s", "result"), "**kwargs"), (("p", "out"), "**kwargs"), (("k", "out"), "**kwargs")],
                 {"s": "blur", "p": "p", "k": "kw"}, nodes)
    assert got == ["v_3_Blur=blur", "var=p", "**kw"]


def test_switch_never_becomes_an_argument(bridge):
    converter = bridge.GraphToCodeConverter()
    node = {"custom": {"input_switch": "True"}}
    converter.nodes = {"n": node}
    assert converter._node_has_switch_param("n", node) and converter._get_function_params("n", node) == []
    converter.nodes = {"n": {}, "s": {}}
    converter.connections = [{"out": ["s", "out"], "in": ["n", "switch"]}]
    assert converter._node_has_switch_param("n", {}) and converter._get_input_ports("n") == ["switch"]


def test_unresolved_nodes_keep_the_script_runnable(convert, run_script):
    code, _ = convert({"nodes": {"n": {"name": "!!!"}}})
    assert code.split("\n")[-5:-2] == ["    # Function: !!! ()", "    # Unable to determine function name for !!!",
                                       "    node = None"]
    run_script(code)


@pytest.mark.parametrize("node_type, name, expected", [
    ("PIL.Image.functions.resize.PIL_Image_functions_resizeNode", "NEAREST", "PIL.Image.NEAREST"),
    ("PIL.Image.functions.new.PIL_Image_functions_newNode", "RGB", None),
    ("cv2.functions.blur.cv2_functions_blurNode", "BORDER_DEFAULT", "cv2.BORDER_DEFAULT"),
])
def test_enum_constants_only_where_the_module_has_them(bridge, node_type, name, expected):
    assert bridge.GraphToCodeConverter()._enum_constant_expr(name, {"type_": node_type}) == expected


def test_a_typed_pillow_mode_runs_in_the_script(convert, run_script):
    node = {"type_": "PIL.Image.functions.new.PIL_Image_functions_newNode", "name": "new",
            "custom": {"info": "Function: new(mode, size, color=0)", "mode": "RGB", "size": "(4, 3)"}}
    code, _ = convert({"nodes": {"n": node}})
    assert "'RGB'" in code and "PIL.Image.RGB" not in code
    run_script(code)


def custom_module(monkeypatch, folder, name, source):
    """A custom node module as the loader leaves it: run, in sys.modules under the package, with its file."""
    path = folder / (name + ".py")
    path.write_text(source)
    module = types.ModuleType("orvane_ext_plexora.customNodes." + name)
    module.__file__ = str(path)
    exec(compile(source, str(path), "exec"), module.__dict__)
    monkeypatch.setitem(sys.modules, module.__name__, module)
    return module


HEADER = ['"""', "Generated from Plexora node graph", "This code can be executed directly in a Python environment",
          '"""', ""]


@pytest.mark.parametrize("node_type, info, call, imported, printed", [
    pytest.param("custom.nodes.plx_scale.CustomNode_plx_scale_None_scale",
                 "Custom Function: scale\nSignature: scale(v, plus=0)", "scale(2, plus=1)", "scale", "7", id="function"),
    pytest.param("custom.nodes.Scaler.CustomNode_plx_scale_Scaler_twice",
                 "Custom Function: Scaler.twice\nSignature: Scaler.twice(v, plus=0)", "Scaler.twice(2, plus=1)", "Scaler",
                 "5", id="static method"),
])
def test_a_custom_node_is_imported_from_its_module(convert, run_script, monkeypatch, tmp_path, node_type, info, call,
                                                   imported, printed):
    module = custom_module(monkeypatch, tmp_path, "plx_scale", (
        "import math\n\nFACTOR = 3\n\n\ndef _times(v):\n    return v * FACTOR\n\n\n"
        "def scale(v, plus=0):\n    return _times(v) + plus + math.floor(0.5)\n\n\n"
        "class Scaler:\n    @staticmethod\n    def twice(v, plus=0):\n        return 2 * v + plus\n"))
    session = {"nodes": {"s": {"type_": node_type, "name": "scaled", "custom": {"info": info, "v": "2", "plus": "1"}},
                         "p": {"type_": "basic.print.Print", "name": "P"}},
               "connections": [{"out": ["s", "result"], "in": ["p", "in"]}]}
    code, _ = convert(session)
    lines = code.split("\n")
    # The fixed header and one import line: nothing of the node file is copied into the script.
    assert lines[:5] == HEADER
    assert "from orvane_ext_plexora.customNodes.plx_scale import " + imported in lines
    assert "    scaled = " + call in lines
    assert "FACTOR" not in code and "_times" not in code and "import math" not in code and code.count("def ") == 1
    # The script runs where the node file's module can be imported, calling the module's own function.
    out, namespace = run_script(code)
    assert out == printed + "\n" and namespace[imported] is getattr(module, imported)


MODES = "import enum\n\n\nclass Mode(enum.Enum):\n    ALPHA = 1\n    BETA = 2\n\n\ndef pick(v, mode: Mode = Mode.ALPHA):\n    return mode\n"


@pytest.mark.parametrize("in_folder, loaded, connected, call, imports_mode", [
    pytest.param(True, True, False, "pick(2, mode=Mode.BETA)", True, id="member"),
    pytest.param(True, False, False, "pick(2, mode=Mode.BETA)", True, id="module not loaded"),
    pytest.param(True, True, True, "pick(2, mode=v)", False, id="connected port"),
    pytest.param(False, False, False, "pick(2, mode='BETA')", False, id="no node file"),
    pytest.param(False, True, False, "pick(2, mode='BETA')", False, id="loaded from elsewhere"),
])
def test_an_own_enumeration_member_is_imported_only_where_the_call_writes_it(
        convert, monkeypatch, tmp_path, in_folder, loaded, connected, call, imports_mode):
    # The converter reads the enumeration from the node file in the custom-nodes folder (the
    # package's folders), whether or not a module of that name happens to be loaded.
    import orvane_ext_plexora.customNodes as custom_package
    folder = tmp_path / "customNodes"
    folder.mkdir()
    if in_folder:
        (folder / "plx_modes.py").write_text(MODES)
        monkeypatch.setattr(custom_package, "__path__", list(custom_package.__path__) + [str(folder)])
    if loaded:
        custom_module(monkeypatch, folder if in_folder else tmp_path, "plx_modes", MODES)
    else:
        monkeypatch.delitem(sys.modules, "orvane_ext_plexora.customNodes.plx_modes", raising=False)
    node = {"type_": "custom.nodes.plx_modes.CustomNode_plx_modes_None_pick", "name": "picked",
            "custom": {"info": "Custom Function: pick\nSignature: pick(v, mode=1)", "v": "2", "mode": "BETA"}}
    links = [{"out": ["v", "out"], "in": ["p", "mode"]}] if connected else []
    code, _ = convert({"nodes": {"v": {"type_": "basic.variable.VAR", "name": "v", "custom": {"var_value": "1"}},
                                 "p": node}, "connections": links})
    lines = code.split("\n")
    assert "    picked = " + call in lines
    assert ("from orvane_ext_plexora.customNodes.plx_modes import Mode" in lines) == imports_mode


# Two node files that define the same names: a function, the enumeration class of its parameter
# (members of other values) and a function named as a module the script imports for a library node.
TWIN = ("import enum\n\n\nclass Level(enum.Enum):\n    LOW = {low}\n    HIGH = {high}\n\n\n"
        "def blend(x, level: Level = Level.LOW):\n    return ({tag!r}, x, level)\n\n\n"
        "def math(x):\n    return ({tag!r}, 'math', x)\n")
TWIN_STEMS = {"plx_twin_a": (1, 2), "plx_twin_b": (10, 20)}


@pytest.fixture
def twin_files(monkeypatch, tmp_path):
    """The two node files in the custom-nodes folder; the modules a script imports from them are dropped after."""
    import orvane_ext_plexora.customNodes as custom_package
    folder = tmp_path / "customNodes"
    folder.mkdir()
    for stem, (low, high) in TWIN_STEMS.items():
        (folder / f"{stem}.py").write_text(TWIN.format(low=low, high=high, tag=stem))
    monkeypatch.setattr(custom_package, "__path__", list(custom_package.__path__) + [str(folder)])
    yield
    for stem in TWIN_STEMS:
        sys.modules.pop("orvane_ext_plexora.customNodes." + stem, None)


def twin_node(stem, name):
    fields = {"x": "7", "level": "HIGH"} if name == "blend" else {"x": "7"}
    signature = ", ".join(fields).replace("level", "level=1")
    return {"type_": f"custom.nodes.{stem}.CustomNode_{stem}_None_{name}", "name": f"{stem}_{name}",
            "custom": {"info": f"Custom Function: {name}\nSignature: {name}({signature})", **fields}}


SQRT = {"type_": "math.functions.sqrt.math_functions_sqrtNode", "name": "root",
        "custom": {"info": "Function: sqrt(x, /)", "x": "16"}}


@pytest.mark.parametrize("nodes, shared", [
    pytest.param([("plx_twin_a", "blend"), ("plx_twin_b", "blend")], {"blend", "Level"}, id="two files"),
    pytest.param([("plx_twin_a", "blend"), ("plx_twin_a", "blend")], set(), id="one file twice"),
    pytest.param([("plx_twin_b", "blend")], set(), id="one file"),
    pytest.param([("plx_twin_a", "math"), SQRT], {"math"}, id="a module the script imports"),
    pytest.param([("plx_twin_a", "math"), ("plx_twin_b", "blend")], set(), id="other names"),
])
def test_each_node_calls_its_own_callable_when_node_files_give_the_script_one_name(
        convert, run_script, twin_files, nodes, shared):
    session = {"nodes": {}, "connections": []}
    for index, node in enumerate(nodes):
        session["nodes"][f"n{index}"] = twin_node(*node) if isinstance(node, tuple) else node
        session["nodes"][f"p{index}"] = {"type_": "basic.print.Print", "name": "P"}
        session["connections"].append({"out": [f"n{index}", "result"], "in": [f"p{index}", "in"]})
    code, _ = convert(session)
    lines = code.split("\n")
    # A name no other takes keeps its plain import; a shared one is imported by none.
    for stem, name in {node for node in nodes if isinstance(node, tuple)}:
        plain = f"from orvane_ext_plexora.customNodes.{stem} import {name}"
        assert (plain in lines) == (name not in shared), code
        if name == "blend":
            assert (f"from orvane_ext_plexora.customNodes.{stem} import Level" in lines) == ("Level" not in shared)
    out, _ = run_script(code)
    # Oracle: each node's own callable, called as the node calls it.
    import importlib
    expected = []
    for node in nodes:
        if not isinstance(node, tuple):
            expected.append("4.0")
            continue
        module = importlib.import_module("orvane_ext_plexora.customNodes." + node[0])
        args = (7, module.Level.HIGH) if node[1] == "blend" else (7,)
        expected.append(str(getattr(module, node[1])(*args)))
    assert sorted(out.splitlines()) == sorted(expected)
