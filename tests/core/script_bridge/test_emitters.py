"""Block appending, main() parameters, dispatch and the small node emitters."""
import json

import pytest


def test_appended_blocks_drop_blank_indentation_and_trailing_blank_lines(bridge):
    converter = bridge.GraphToCodeConverter()
    lines = [str(i) for i in range(12)]
    converter._append_code_block(lines, "n", "a\n    b\n   \n\n", "    ")
    assert lines[12:] == ["    a", "        b", "", ""]
    assert converter.node_line_ranges == {"n": (12, 13)}
    converter._append_code_block(lines, "m", "", "    ")
    assert "m" not in converter.node_line_ranges and len(lines) == 16


@pytest.mark.parametrize("node, expected", [
    ({"type_": "basic.floatslider.FloatSlider", "custom": {"current_value": "0.25"}}, ("float", "0.25")),
    ({"type_": "basic.floatslider.FloatSlider", "custom": {"start": "0.5"}}, ("float", "0.5")),
    ({"type_": "basic.floatslider.FloatSlider", "custom": {"current_value": ""}}, ("float", "0.0")),
    ({"type_": "basic.floatslider.FloatSlider", "custom": {"current_value": "1e-5"}}, ("float", "1e-05")),
    ({"type_": "basic.floatslider.FloatSlider", "custom": {"current_value": "inf"}}, ("float", "float('inf')")),
    ({"type_": "basic.intslider.IntSlider", "custom": {"current_value": "7.9"}}, ("int", "7")),
    ({"type_": "basic.intslider.IntSlider", "custom": {"current_value": "-2.5"}}, ("int", "-2")),
    ({"type_": "basic.intslider.IntSlider", "custom": {"current_value": "1e3"}}, ("int", "1000")),
    ({"type_": "basic.intslider.IntSlider", "custom": {"current_value": "abc"}}, ("int", "0")),
    ({"type_": "basic.intslider.IntSlider", "custom": {"current_value": "1e400"}}, ("int", "0")),
    ({"type_": "dialog.OpenFileDialog", "custom": {"selected_path": "C:\\data\\a.png"}}, ("str", "'C:\\\\data\\\\a.png'")),
    ({"type_": "dialog.SaveFolderDialog"}, ("str", "''")),
    ({"type_": "numpy.functions.f.fNode", "name": "Save File Writer"}, ("str", "''")),
    ({"type_": "x.floatslider.dialog"}, ("float", "0.0")),
    ({"type_": "basic.print.Print"}, None),
])
def test_ui_parameters(bridge, node, expected):
    record = bridge.GraphToCodeConverter()._ui_param_info_for_node("n", node)
    assert (record and (record["annotation"], record["default_repr"])) == expected


def test_main_head_with_parameters_in_session_order(convert):
    code, converter = convert({"nodes": {
        "b": {"type_": "basic.floatslider.FloatSlider", "name": "Threshold", "custom": {"current_value": "0.25"}}}})
    assert "def main(threshold: float = 0.25):" in code.split("\n") and converter.node_line_ranges == {}


@pytest.mark.parametrize("node_type, block", [
    ("basic.intslider.IntSlider", ""),
    ("dialog.SaveFolderDialog", ""),
    ("Dialog.Custom", "# Function: n (Dialog.Custom)\nn = Dialog.Custom()"),
    ("numpy.functions.unpackbits.numpy_functions_unpackbitsNode",
     "# Unpack: n - skipped: its input is not connected or has no value"),
    ("basic.forloopcollector.ForLoopCollector", "# Collect item in loop\nn_collector.append(None)"),
    ("basic.ifelsemerge.IfElseMerge", "# If-Else-End: n\nn = None"),
])
def test_dispatch_follows_the_type_tests_in_order(bridge, node_type, block):
    converter = bridge.GraphToCodeConverter()
    node = {"type_": node_type, "name": "n"}
    converter.nodes = {"n": node}
    assert converter._generate_node_code("n", node) == block


def test_unsupported_nodes_become_one_comment(bridge):
    converter = bridge.GraphToCodeConverter()
    node = {"custom": "not a mapping"}
    converter.nodes = {"n": node}
    assert converter._generate_node_code("n", node) == "# unnamed (None) - Not yet supported"


@pytest.mark.parametrize("indices, lines", [
    (None, ["u_out_0 = src[0]", "u_out_1 = src[1]", "u_out_2 = src[2]"]),
    ("2, x, 0", ["u_out_2 = src[2]", "u_out_0 = src[0]"]),
    (",,", ["u_out_0 = src[0]", "u_out_1 = src[1]", "u_out_2 = src[2]"]),
    ("1,1", ["u_out_1 = src[1]", "u_out_1 = src[1]"]),
    ("-1", ["u_out__1 = src[-1]"]),
])
def test_unpack_blocks(bridge, indices, lines):
    converter = bridge.GraphToCodeConverter()
    node = {"name": "Unpack", "custom": {} if indices is None else {"indices": indices}}
    converter.nodes = {"u": node, "s": {}}
    converter.connections = [{"out": ["s", "out"], "in": ["u", "in"]}]
    converter.variable_mapping = {"s": "src"}
    assert converter._generate_unpack_node("u", node, "u").split("\n") == ["# Unpack: Unpack", *lines]


@pytest.mark.parametrize("entries, line", [
    (None, "kw = None"), ("[]", "kw = None"), ("not json", "kw = None"),
    (json.dumps([{"key": "ksize", "value": "(5, 5)"}, {"key": "  ", "value": "abc"}, {"value": ""},
                 {"key": "it's", "value": "None"}]),
     "kw = {'ksize': (5, 5), 'key2': 'abc', 'key3': '', \"it's\": None}"),
    ([{"key": "a", "value": "3"}], "kw = {'a': 3}"),
    # The value the node's row passes: the trimmed text as a literal (a bare tuple bracketed), else
    # the trimmed text.
    ([{"key": "a", "value": "1,2"}, {"key": "b", "value": "1,"}, {"key": "c", "value": " x "},
      {"key": "d", "value": " 0x10 "}, {"key": "e", "value": "nan"}, {"key": "f", "value": "[1, 2] # c"}],
     "kw = {'a': (1, 2), 'b': (1,), 'c': 'x', 'd': 16, 'e': 'nan', 'f': [1, 2]}"),
])
def test_kwargs_blocks(bridge, entries, line):
    converter = bridge.GraphToCodeConverter()
    node = {"name": "Kwargs", "custom": {} if entries is None else {"kwargs_entries": entries}}
    converter.nodes = {"k": node}
    assert converter._generate_kwargs_node("k", node, "kw") == "# Kwargs: Kwargs\n" + line


def test_connected_kwargs_rows_read_their_source(bridge):
    converter = bridge.GraphToCodeConverter()
    node = {"custom": {"kwargs_entries": json.dumps([{"key": "a", "value": "1"}, {"key": "b", "value": "2"}])}}
    converter.nodes = {"k": node, "s": {}, "t": {}}
    converter.connections = [{"out": ["s", "out"], "in": ["k", "arg_1"]}, {"out": ["t", "out"], "in": ["k", "arg_2"]}]
    converter.variable_mapping = {"s": "sigma"}
    assert converter._generate_kwargs_node("k", node, "kw").endswith("kw = {'a': sigma, 'b': 2}")


@pytest.mark.parametrize("custom, links, line", [
    ({}, [("v", "in")], "print(v)"),
    ({}, [("v", "data")], "print(v)"),
    ({"label": "L"}, [("v", "in")], "print(f'L: {v}')"),
    ({"label": "it's {x}"}, [("v", "in")], "print(f'it\\'s {{x}}: {v}')"),
    ({}, [], "print(None)"),
])
def test_print_blocks(bridge, custom, links, line):
    converter = bridge.GraphToCodeConverter()
    node = {"custom": custom}
    converter.nodes = {"p": node, "v": {}}
    converter.connections = [{"out": ["v", "out"], "in": ["p", port]} for _, port in links]
    converter.variable_mapping = {"v": "v"}
    assert converter._generate_print_node("p", node, "p") == "# Print: Print\n" + line


@pytest.mark.parametrize("custom, name_line", [
    ({"name_input": "result"}, "s_name = 'result'"),
    ({"name_input": "", "name": "x"}, "s_name = 'x'"),
    ({}, "s_name = 'data'"),
])
def test_save_to_workspace_names(bridge, custom, name_line):
    converter = bridge.GraphToCodeConverter()
    node = {"custom": custom}
    converter.nodes = {"s": node}
    lines = converter._generate_save_to_workspace_node("s", node, "s").split("\n")
    assert len(lines) == 12 and lines[:3] == ["# Save to workspace: Save to ws", "s_value = None", name_line]


def test_image_titles_are_escaped_and_default_to_image(bridge):
    converter = bridge.GraphToCodeConverter()
    converter.nodes = {"a": {}, "b": {}}
    assert converter._generate_image_display_node("a", {"name": "it's \\ here"}, "a") == (
        "# ImageDisplay: it's \\ here\n_plx_show_image(None, 'it\\'s \\\\ here')")
    assert converter._generate_image_display_node("b", {}, "b").endswith("'Image')")
    assert converter.imports == {"import cv2", "import numpy as np"}
