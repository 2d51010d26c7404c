"""Variable names, input expressions, stored-value literals and signatures."""
import pytest

CV2 = {"type_": "cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode"}


@pytest.mark.parametrize("node_name, expected", [
    ("", "node"), ("Gaussian Blur", "gaussian_blur"), ("Blur-radius.max", "blur_radius_max"),
    ("__init__", "init"), ("a - b", "a_b"), ("!!!", "node"), ("2nd pass", "n_2nd_pass"),
    ("print", "print_var"), ("Class", "class_var"), ("None", "none"), ("Größe", "größe"),
    ("½ x", "n_12_x"), ("ﬁle", "file"),
])
def test_variable_names(bridge, node_name, expected):
    assert bridge.GraphToCodeConverter()._get_variable_name("any", node_name) == expected


def test_variable_names_are_unique_per_conversion(bridge):
    converter = bridge.GraphToCodeConverter()
    names = [converter._get_variable_name(str(i), n) for i, n in enumerate(["x", "x", "x", "x_2", "list", "list"])]
    assert names == ["x", "x_2", "x_3", "x_2_2", "list_var", "list_var_2"]
    assert converter.used_variable_names == set(names)


@pytest.mark.parametrize("name", ["cv2", "numpy", "np", "logging", "x"])
def test_nodes_never_take_names_the_script_uses(convert, run_script, name):
    session = {"nodes": {
        "v": {"type_": "basic.variable.VAR", "name": name, "custom": {"var_value": "[4, 9]"}},
        "i": {"type_": "basic.ifelse.IfElse", "name": "I", "custom": {"statement_1": "len(x) > 1"}},
        "f": {"type_": "numpy.functions.sqrt.numpy_functions_sqrtNode", "name": "sqrt",
              "custom": {"info": "Function: sqrt(x, /)"}},
        "p": {"type_": "basic.print.Print", "name": "P"},
        "s": {"type_": "basic.imagedisplay.ImageDisplay", "name": "S"},
        "p2": {"type_": "basic.print.Print", "name": "P2"},
    }, "connections": [
        {"out": ["v", "out"], "in": ["f", "x"]}, {"out": ["f", "result"], "in": ["p", "in"]},
        {"out": ["v", "out"], "in": ["i", "x"]}, {"out": ["i", "branch 0"], "in": ["p2", "in"]},
    ]}
    code, converter = convert(session)
    assert converter.variable_mapping["v"] == name + "_2"
    printed, _ = run_script(code)
    assert sorted(printed.splitlines()) == ["True", "Warning: No image data to display in S", "[2. 3.]"]


def test_a_custom_function_is_not_shadowed_by_its_node_variable(convert):
    code, converter = convert({"nodes": {"n": {
        "type_": "custom.nodes.tools.CustomNode_tools_None_sharpen", "name": "sharpen",
        "custom": {"info": "Custom Function: sharpen"}}}})
    assert "    sharpen_2 = sharpen()" in code.split("\n")


@pytest.mark.parametrize("value, expected", [
    (None, "None"), (True, "True"), (3, "3"), (0.25, "0.25"), ("   ", "None"), ("none", "None"),
    (" 1e-3 ", "1e-3"), ("[1, 2]", "[1, 2]"), ("(5, 5)", "(5, 5)"), ("[BORDER_CONSTANT]", "cv2.BORDER_CONSTANT"),
    ("'BORDER_CONSTANT'", "cv2.BORDER_CONSTANT"), ("hello world", "'hello world'"), (" pad ", "' pad '"),
    ("it's", '"it\'s"'), ([1, 2], "[1, 2]"), ((1, 2), "(1, 2)"),
    ("inf", "float('inf')"), ("-Infinity", "float('-Infinity')"), ("nan", "float('nan')"),
    ("١٢", "float('١٢')"), (float("inf"), "float('inf')"), (float("nan"), "float('nan')"),
    ("[1,\n2]", "'[1,\\n2]'"), ("(1 # c)", "'(1 # c)'"),
])
def test_widget_literals(bridge, value, expected):
    assert bridge.GraphToCodeConverter()._format_widget_literal(value, CV2) == expected


@pytest.mark.parametrize("node_type, text, expected", [
    # Flags combined as OpenCV's examples combine them are the same expression in the script.
    ("cv2.functions.warpAffine.cv2_functions_warpAffineNode", "INTER_LINEAR | WARP_INVERSE_MAP",
     "cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP"),
    ("cv2.functions.warpAffine.cv2_functions_warpAffineNode", " cv2.INTER_AREA|16 ", "cv2.INTER_AREA | 16"),
    ("cv2.functions.warpAffine.cv2_functions_warpAffineNode", "cv2.INTER_AREA", "cv2.INTER_AREA"),
    # A choice table's members pass their values.
    ("scipy.ndimage.zoom.scipy_ndimage_zoomNode", "CUBIC | 0x4", "3 | 0x4"),
    # Anything else stays text: no name, a name that is no constant, another prefix, a call.
    ("cv2.functions.warpAffine.cv2_functions_warpAffineNode", "1 | 2", "'1 | 2'"),
    ("cv2.functions.warpAffine.cv2_functions_warpAffineNode", "INTER_LINEAR | NO_SUCH_FLAG", "'INTER_LINEAR | NO_SUCH_FLAG'"),
    ("cv2.functions.warpAffine.cv2_functions_warpAffineNode", "np.INTER_LINEAR | 1", "'np.INTER_LINEAR | 1'"),
    ("cv2.functions.warpAffine.cv2_functions_warpAffineNode", "INTER_LINEAR | os.system('x')",
     "\"INTER_LINEAR | os.system('x')\""),
    ("cv2.functions.warpAffine.cv2_functions_warpAffineNode", "INTER_LINEAR |", "'INTER_LINEAR |'"),
    ("custom.nodes.m.CustomNode_m_None_f", "a|b", "'a|b'"),
])
def test_flags_combined_with_a_bar(bridge, node_type, text, expected):
    converter = bridge.GraphToCodeConverter()
    converter.nodes = {"n": {"type_": node_type, "custom": {"order" if "zoom" in node_type else "flags": text}}}
    assert converter._get_input_value("n", "order" if "zoom" in node_type else "flags") == expected


def test_widget_literal_of_true_without_a_node(bridge):
    assert bridge.GraphToCodeConverter()._format_widget_literal("TRUE") == "True"


# A function node's field reaches its call as the value the node passes for it (the node's own
# rule: a literal, else flags, the annotation, a number, else the untrimmed text).
@pytest.mark.parametrize("text, argument", [
    ("true", "'true'"), ("FALSE", "'FALSE'"), (" 1e-3 ", "1e-3"), ("1_000", "1_000"), ("nan", "'nan'"),
    ("-INF", "'-INF'"), ("[1, 2]", "[1, 2]"), ("hello", "'hello'"), ("'it'", "'it'"), ("007", "7"),
    (" 1,2 ", "(1, 2)"), ("1,", "(1,)"), ("0x10", "0x10"), ("b'x'", "b'x'"), ("2.50", "2.50"), (" x ", "' x '"),
    ("(open('x','w').write('y'))", "\"(open('x','w').write('y'))\""), ("(1 # c)", "'(1 # c)'"),
])
def test_function_fields_are_written_as_the_value_the_node_passes(convert, run_script, text, argument):
    node = {"type_": "numpy.functions.array.numpy_functions_arrayNode", "name": "arr",
            "custom": {"info": "Function: array(object, dtype=None)", "object": text}}
    code, _ = convert({"nodes": {"n": node}})
    assert "    arr = numpy.array(" + argument + ")" in code.split("\n"), code
    run_script(code)


# A required parameter typed as None (or left empty) is left out of the call: the script fails for
# the missing argument, as the node reports it missing. A None the node fills in stays.
@pytest.mark.parametrize("text", ["None", " None ", "", "(None)"])
def test_a_required_parameter_typed_as_none_is_left_out(convert, text):
    node = {"type_": "numpy.functions.array.numpy_functions_arrayNode", "name": "arr",
            "custom": {"info": "Function: array(object, dtype=None)", "object": text}}
    code, _ = convert({"nodes": {"n": node}})
    assert "    arr = numpy.array()" in code.split("\n"), code


def _same(a, b):
    if isinstance(a, float) and isinstance(b, float) and a != a:
        return b != b
    if isinstance(a, (list, tuple)):
        return type(a) is type(b) and len(a) == len(b) and all(_same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return type(b) is dict and a.keys() == b.keys() and all(_same(a[k], b[k]) for k in a)
    return type(a) is type(b) and a == b


# The variable node's text in the script: the value the node outputs for it, by the node's own
# conversion (the oracle), written as source that rebuilds it.
VARIABLE_TEXTS = [
    "", "   ", "TRUE", "false", "None", "nOnE", " 42 ", "007", "[1, 2]", "hello", "'hello'", "1,2,3", "1_000",
    "1e3", " (5, 5) ", "{'k': 1}", "inf", "-Infinity", " NaN ", "[true, null]", "[NaN, -Infinity]",
    '{"a": {"b": [1.5]}}', "(open('x','w').write('y'))", "{[1]: 2}", "[1]\n[2]", "[1] # c]", "0x10",
    "{1, 2}", "(1,)", "b'x'", "1j",
]


@pytest.mark.parametrize("var_value", VARIABLE_TEXTS)
def test_variable_blocks_give_the_value_the_node_outputs(bridge, tmp_path, monkeypatch, var_value):
    from orvane_ext_plexora.core import stdblocks
    try:
        expected = stdblocks._auto_convert(var_value)
    except Exception:
        expected = None  # the node reports the failure and outputs None
    monkeypatch.chdir(tmp_path)
    block = bridge.GraphToCodeConverter()._generate_var_node("n", {"name": "v", "custom": {"var_value": var_value}}, "v")
    assert block.startswith("# Variable: v\nv = ") and "\n" not in block[len("# Variable: v\n"):]
    namespace = {}
    exec(compile(block, "<block>", "exec"), namespace)
    assert _same(namespace["v"], expected), block
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("port, expected", [
    ("branch 0", "flag_branch_0"), ("out_1", "flag_out_1"), ("mask (bool)", "flag_mask_bool"), ("--", "flag"),
    ("_tmp_", "flag_tmp"), ("out", "flag"), ("Out", "flag_Out"),
])
def test_source_port_expressions(bridge, port, expected):
    assert bridge.GraphToCodeConverter()._source_port_expr("flag", port) == expected


@pytest.mark.parametrize("signature, records", [
    ("GaussianBlur(src, ksize, dst=None)", [("src", "positional", False), ("ksize", "positional", False),
                                            ("dst", "positional", True)]),
    ("f(a, b=1, /, c=2, *, d, e=3, **kw)", [("a", "positional_only", False), ("b", "positional_only", True),
                                           ("c", "positional", True), ("d", "keyword_only", False),
                                           ("e", "keyword_only", True), ("kw", "var_keyword", False)]),
    # A "/" makes every parameter before it positional-only, those after a default too.
    ("f(a, b=1, c, /)", [("a", "positional_only", False), ("b", "positional_only", True),
                         ("c", "positional_only", False)]),
    ("where(condition, x=None, y=None, /)", [("condition", "positional_only", False),
                                            ("x", "positional_only", True), ("y", "positional_only", True)]),
    ("f(x: int = 5, *args, **)", [("x", "positional", True), ("args", "var_positional", False),
                                  ("**kwargs", "var_keyword", False)]),
    ("f(a, b) -> int", []),
    ("area", []),
    ("f(a=(1, 2), b='x,y', c={'k': [1, 2]})", [("a", "positional", True), ("b", "positional", True),
                                              ("c", "positional", True)]),
])
def test_signature_records(bridge, signature, records):
    node = {"custom": {"info": "Function: " + signature}}
    parsed = bridge.GraphToCodeConverter()._parse_function_signature(node)
    assert [(r["name"], r["kind"], r["has_default"]) for r in parsed] == records


def test_input_value_prefers_a_connected_source_with_a_variable(convert):
    _, converter = convert({})
    converter.nodes = {"a": {"name": "a"}, "b": {"name": "b"}, "t": {"custom": {"p": "1", "input_p": "2"}}}
    converter.connections = [{"out": ["a", "out"], "in": ["t", "p"]}, {"out": ["b", "index"], "in": ["t", "p"]}]
    converter.variable_mapping = {"b": "bee"}
    assert converter._get_input_value("t", "p") == "bee"
    assert converter._get_input_value("t", "q") == "None"
    converter.connections = []
    assert converter._get_input_value("t", "p") == "1"


def test_unreadable_outputs_never_become_undefined_names(convert, run_script):
    session = {"nodes": {
        "v": {"type_": "basic.variable.VAR", "name": "pair", "custom": {"var_value": "[3, 4]"}},
        "f": {"type_": "numpy.functions.divmod.numpy_functions_divmodNode", "name": "dm",
              "custom": {"info": "Function: divmod(x1, x2, /)", "x2": "2"}},
        "l": {"type_": "basic.forloop.ForLoop", "name": "L", "custom": {"input_end": "2"}},
        "i": {"type_": "basic.ifelse.IfElse", "name": "I"},
        "u": {"type_": "weird", "name": "U", "input_ports": 5},
        "p1": {"type_": "basic.print.Print", "name": "P1"}, "p2": {"type_": "basic.print.Print", "name": "P2"},
        "p3": {"type_": "basic.print.Print", "name": "P3"}, "p4": {"type_": "basic.print.Print", "name": "P4"},
    }, "connections": [
        {"out": ["v", "out"], "in": ["f", "x1"]}, {"out": ["f", "result_1"], "in": ["p1", "in"]},
        {"out": ["l", "done"], "in": ["p2", "in"]}, {"out": ["i", "branch 1"], "in": ["p3", "in"]},
        {"out": ["u", "result"], "in": ["p4", "in"]},
    ]}
    code, _ = convert(session)
    printed, _ = run_script(code)
    # The If-Else without input gives no branch a value, as in the graph.
    assert printed == "True\nNone\nNone\n[1 0]\n"


ZOOM = {"type_": "scipy.ndimage.zoom.scipy_ndimage_zoomNode", "name": "zoom",
        "custom": {"info": "Function: zoom(input, zoom, output=None, order=3, mode='constant', cval=0.0, "
                           "prefilter=True, *, grid_mode=False)"}}
CONVERT = {"type_": "pil.image.convert.pil_image_convertNode", "name": "convert",
           "custom": {"info": "Function: convert(obj, mode=None, matrix=None)"}}


@pytest.mark.parametrize("node, widgets, call", [
    # Nothing but defaults: the call passes what the user set, no more.
    (ZOOM, {"zoom": "0.5", "order": "CUBIC", "mode": "CONSTANT", "cval": "0.0", "prefilter": "True",
            "grid_mode": "False", "output": "None"}, "scipy.ndimage.zoom([1], 0.5)"),
    # A chosen member is written as the value the library takes.
    (ZOOM, {"zoom": "2", "order": "NEAREST", "mode": "REFLECT"},
     "scipy.ndimage.zoom([1], 2, order=0, mode='reflect')"),
    (ZOOM, {"zoom": "2", "order": "1", "mode": "'wrap'", "cval": "0"},
     "scipy.ndimage.zoom([1], 2, order=1, mode='wrap', cval=0)"),
    (CONVERT, {"mode": "RGB"}, "Image.convert([1], mode='RGB')"),
    (CONVERT, {"mode": "L"}, "Image.convert([1], mode='L')"),
    (CONVERT, {"mode": ""}, "Image.convert([1])"),
])
def test_calls_pass_only_what_was_set_and_choices_as_values(convert, node, widgets, call):
    first = "input" if node is ZOOM else "obj"
    session = {"nodes": {"n": {**node, "custom": {**node["custom"], first: "[1]", **widgets}}}, "connections": []}
    code, _ = convert(session)
    assert call in code, code


def test_parameters_shown_under_a_reserved_word_are_passed_under_their_own_names(convert):
    node = {"type_": "cv2.functions.threshold.cv2_functions_thresholdNode", "name": "t",
            "custom": {"info": "Function: threshold(src, thresh=0, type_param=None, lambda_param=None)",
                       "src": "[1]", "type_param": "THRESH_BINARY", "lambda_param": "2"}}
    code, _ = convert({"nodes": {"n": node}, "connections": []})
    compile(code, "<generated>", "exec")
    assert "cv2.threshold([1], type=cv2.THRESH_BINARY, **{'lambda': 2})" in code, code


def test_a_parameter_named_like_a_property_of_the_node_is_passed_under_its_own_name(convert):
    node = {"type_": "cv2.functions.rectangle.cv2_functions_rectangleNode", "name": "r", "color": [13, 18, 23, 255],
            "custom": {"info": "Function: rectangle(img, pt1, pt2, color, thickness=None)",
                       "img": "[1]", "pt1": "(5, 5)", "pt2": "(40, 30)", "input_color": "(0, 0, 255)", "thickness": "2"}}
    code, _ = convert({"nodes": {"n": node}, "connections": []})
    assert "cv2.rectangle([1], (5, 5), (40, 30), (0, 0, 255), thickness=2)" in code, code
