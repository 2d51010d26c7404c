"""Golden scripts of a small graph zoo: exact text, and the script runs with numpy and OpenCV."""
import ast

import numpy as np
import pytest

from conftest import GOLDEN, load_golden

# name -> what the script prints when it runs
PRINTED = {
    "empty": "",
    "variable_print": "0.5\n",
    "function_chain": "shape: (8, 8)\n",
    "ui_parameters": "7\n0.25\nC:\\data\\a.png\n",
    "ifelse_flags": "big: False\nother: True\n",
    "ifelse_structured": "-42\n",
    "forloop_collect": "2\n5\n[1.0, 2.0, 3.0]\n",
    "nested_loops": "1\n2\n3\n",
    "unpack": "10\n30\n",
    "kwargs_call": "mean: 1.0\n",
    "image_display": "",
    "save_to_workspace": "",
    "custom_node": "covered: 18\n",
    "variable_values": "None\nTrue\nNone\n42\n[1, 2]\nhello\n'hello'\n1,2,3\n",
}


def test_every_golden_session_has_an_expectation():
    assert sorted(p.stem for p in GOLDEN.glob("*.json")) == sorted(PRINTED)


@pytest.mark.parametrize("name", sorted(PRINTED))
def test_script_text_is_exact(convert, name):
    session, expected = load_golden(name)
    code, _ = convert(session)
    assert code == expected


@pytest.mark.parametrize("name", sorted(PRINTED))
def test_script_runs_and_prints(convert, run_script, name):
    session, _ = load_golden(name)
    code, _ = convert(session)
    printed, _ = run_script(code, workspace={})
    assert printed == PRINTED[name]


def test_empty_graph_is_fourteen_lines_without_final_newline(convert):
    code, converter = convert({})
    assert code.split("\n") == [
        '"""', "Generated from Plexora node graph",
        "This code can be executed directly in a Python environment", '"""', "",
        "from typing import Any, Optional", "import logging", "", "def main():",
        '    """Main execution function"""', "    logging.basicConfig(level=logging.INFO)", "", "", "main()"]
    assert converter.node_line_ranges == {}


def test_image_display_shows_the_array_and_brings_its_helpers(convert, run_script, shown):
    session, _ = load_golden("image_display")
    code, converter = convert(session)
    lines = code.split("\n")
    assert lines[5:10] == ["from typing import Any, Optional", "import cv2", "import logging", "import numpy",
                           "import numpy as np"]
    assert lines.index("def _plx_coerce_image(data):") < lines.index("def main():")
    assert "        key = cv2.waitKey(40)" in lines
    assert converter._needs_image_display_helper is True
    run_script(code)
    assert [title for title, _ in shown] == ["Preview"]
    image = shown[0][1]
    assert image.dtype == np.uint8 and image.shape == (4, 4) and image.max() == 255


def test_image_helper_stops_when_the_console_asks(convert, run_script, shown):
    session, _ = load_golden("image_display")
    code, _ = convert(session)
    with pytest.raises(KeyboardInterrupt, match="Stopped from Plexora"):
        run_script(code, _plx_stop_requested=True)


def test_image_helper_warns_without_data(convert, run_script):
    code, _ = convert({"nodes": {"d": {"type_": "basic.imagedisplay.ImageDisplay", "name": "Empty"}}})
    printed, _ = run_script(code)
    assert printed == "Warning: No image data to display in Empty\n"


def test_saved_value_reaches_globals_and_the_workspace(convert, run_script):
    session, _ = load_golden("save_to_workspace")
    code, _ = convert(session)
    workspace = {}
    _, namespace = run_script(code, workspace=workspace)
    assert workspace == {"result": 42} and namespace["result"] == 42
    run_script(code)  # without a workspace mapping the script still runs


@pytest.mark.parametrize("name", sorted(PRINTED))
def test_every_block_is_mapped_to_its_own_lines(convert, name):
    session, _ = load_golden(name)
    code, converter = convert(session)
    lines = code.split("\n")
    grouped = converter.ifelse_absorbed
    for node_id, (first, last) in converter.node_line_ranges.items():
        assert 0 <= first <= last < len(lines)
        assert lines[first].lstrip().startswith("#") and lines[last].strip()
    singles = sorted(r for n, r in converter.node_line_ranges.items() if n not in grouped)
    for (_, end), (start, _) in zip(singles, singles[1:]):
        assert end < start
    ast.parse(code)
