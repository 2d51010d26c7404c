"""The built-in nodes module seen from Python: node identities, constants and pure helpers."""

import math

import pytest

from orvane_ext_plexora.core import stdblocks


def test_node_types_are_listed_in_definition_order_with_their_identity():
    types = stdblocks.builtin_node_types()
    assert [t["type_"] for t in types] == [
        "basic.backdrop.GroupingNode", "basic.variable.VAR", "basic.ifelse.IfElse",
        "basic.ifelsemerge.IfElseMerge", "basic.forloop.ForLoop", "basic.forloopcollector.ForLoopCollector",
        "basic.print.Print", "basic.unpack.Unpack", "basic.kwargs.Kwargs", "dialog.OpenFileDialog",
        "dialog.OpenFolderDialog", "dialog.SaveFileDialog", "dialog.SaveFolderDialog",
        "basic.imagedisplay.ImageDisplay", "basic.intslider.IntSlider", "basic.floatslider.FloatSlider",
        "basic.workspace.SaveToWorkspace",
    ]
    names = {t["class_name"]: t["NODE_NAME"] for t in types}
    assert names["GroupingNode"] == "BackDrop"
    assert names["IfElseMerge"] == "If-Else-End"
    assert names["SaveFolderDialog"] == "Save Folder Dialog"
    docs = {t["class_name"]: t["__doc__"] for t in types}
    assert docs["GroupingNode"] is None
    assert docs["OpenFileDialog"] == "Opens a native file-open dialog and outputs the selected file path."
    assert docs["VAR"].splitlines()[2] == "This node has no inputs - it simply stores and outputs a value"


def test_constants():
    assert stdblocks._PAIRED_NODE_PROP == "paired_node_id"
    for sheet in (stdblocks._NODE_BUTTON_ROW_QSS, stdblocks._NODE_AUTORUN_QSS):
        assert sheet.startswith("\n") and sheet.endswith("\n")
    assert "QPushButton:checked {\n        background-color: #4a7a4a;" in stdblocks._NODE_AUTORUN_QSS


@pytest.mark.parametrize("text, expected", [
    ("", None), ("  ", None), (" 42 ", 42), ("1_000", 1000), ("1E3", 1000.0), ("TRUE", True),
    ("[true, null]", [True, None]), ("{'a': 1}", {"a": 1}), ("(1, 2)", (1, 2)), ("{1, 2}", {1, 2}),
    ("None", "None"), ("0x10", "0x10"), ("'abc'", "'abc'"), ("[1, 2", "[1, 2"),
])
def test_auto_convert(text, expected):
    value = stdblocks._auto_convert(text)
    assert value == expected and type(value) is type(expected)


def test_auto_convert_keeps_python_errors_and_special_floats():
    assert math.isinf(stdblocks._auto_convert("inf"))
    with pytest.raises(TypeError):
        stdblocks._auto_convert("{[1]: 2}")
    with pytest.raises(TypeError):
        stdblocks._auto_convert(None)


def test_branch_port_helpers():
    assert stdblocks._branch_port_name(10) == "branch 10"
    assert stdblocks._parse_branch_port_index("Branch_3") == 3
    assert stdblocks._parse_branch_port_index("layout_2") == 2
    assert stdblocks._parse_branch_port_index("branch  3") is None


@pytest.mark.parametrize("dtype, expected", [
    ("float16", (0.0, 1.0)), ("float64", (0.0, 1.0)), ("uint8", (0, 255)), ("uint16", (0, 65535)),
    ("uint32", (0, 4294967295)), ("uint64", (0, 4294967295)), ("int8", (-128, 127)),
    ("int16", (-32768, 32767)), ("int32", (-2147483648, 2147483647)), ("int64", (-2147483648, 2147483647)),
    ("bool", (0, 255)), ("complex64", (0, 255)), ("object", (0, 255)),
])
def test_default_range_per_dtype(dtype, expected):
    import numpy
    low, high = stdblocks._get_default_range_for_dtype(numpy.dtype(dtype))
    assert (low, high) == expected
    assert type(low) is type(expected[0]) and type(high) is type(expected[1])
