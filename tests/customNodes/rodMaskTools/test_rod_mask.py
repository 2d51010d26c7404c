import importlib
import inspect
import os
import sys

import cv2
import numpy as np
import pytest

import orvane_ext_plexora.customNodes as custom_nodes
from orvane_ext_plexora.core.user_block_loader import UserBlockLoader
from orvane_ext_plexora.customNodes import _rodMaskTools as compiled

MODULE = "orvane_ext_plexora.customNodes.rodMaskTools"


def load_custom_node_file():
    """Loads customNodes/rodMaskTools.py through the custom node loader."""
    loader = UserBlockLoader(custom_nodes_dir=os.path.dirname(custom_nodes.__file__))
    return loader.load_module(os.path.join(loader.custom_nodes_dir, "rodMaskTools.py"))


custom_node = load_custom_node_file()
IMPLEMENTATIONS = [compiled.generate_multi_rod_mask, custom_node.generate_multi_rod_mask]


def reference(image_size, centers, tool_size, tool_angle=0, fill_value=1):
    """The rod sweep written directly with numpy and cv2, as an oracle."""
    rod_width = tool_size if isinstance(tool_size, int) else tool_size[0]
    mask = np.zeros((image_size[0], image_size[1]), np.uint8)
    rect_size = (rod_width, int(np.hypot(image_size[0], image_size[1])) * 3)
    centers = np.array(centers, dtype=np.float32)
    cumulative = np.insert(np.cumsum(np.linalg.norm(np.diff(centers, axis=0), axis=1)), 0, 0)
    total = cumulative[-1]
    if total < rod_width:
        sampled = centers
    else:
        positions = np.linspace(0, total, int(total // (rod_width / 2)))
        points, i = [], 0
        for t in positions:
            while cumulative[i + 1] < t:
                i += 1
            span = cumulative[i + 1] - cumulative[i]
            alpha = (t - cumulative[i]) / span if span else 0.0
            points.append((1 - alpha) * centers[i] + alpha * centers[i + 1])
        sampled = np.array(points, dtype=np.float32)
    for x, y in sampled:
        box = cv2.boxPoints(((x, y), rect_size, tool_angle)).astype(int)
        cv2.fillConvexPoly(mask, box, fill_value)
    return mask


def test_signatures_are_real():
    expected = "(image_size, centers, tool_size, tool_angle=0, fill_value=1, **kwargs)"
    for function in IMPLEMENTATIONS:
        assert str(inspect.signature(function)) == expected
        assert function.__name__ == "generate_multi_rod_mask"
    assert inspect.isfunction(custom_node.generate_multi_rod_mask)
    assert custom_node.generate_multi_rod_mask.__module__ == MODULE
    public = [name for name, _ in inspect.getmembers(custom_node, inspect.isfunction) if not name.startswith("_")]
    assert public == ["generate_multi_rod_mask"]
    assert custom_node.np is np and custom_node.cv2 is cv2 and compiled.np is np and compiled.cv2 is cv2


def test_the_package_path_is_the_custom_node_file_however_it_is_imported():
    sys.modules.pop(MODULE, None)
    imported = importlib.import_module(MODULE)
    assert inspect.isfunction(imported.generate_multi_rod_mask)
    assert imported.__file__.endswith("rodMaskTools.py")
    assert custom_node.__file__ == imported.__file__


def test_the_custom_node_loader_offers_the_generator_and_not_the_compiled_module():
    loader = UserBlockLoader(custom_nodes_dir=os.path.dirname(custom_nodes.__file__))
    records = [r for r in loader.discover_all_functions() if r["module_name"] == "rodMaskTools"]
    assert [r["name"] for r in records] == ["generate_multi_rod_mask"]
    assert not any(r["module_name"] == "_rodMaskTools" for r in loader.discover_all_functions())
    classes = [c for c in loader.get_all_node_classes() if c.__name__ == "CustomNode_rodMaskTools_None_generate_multi_rod_mask"]
    assert len(classes) == 1 and classes[0].__identifier__ == "custom.nodes.rodMaskTools"
    assert classes[0].function_body((6, 6), [(3, 3)], 2).shape == (6, 6)


@pytest.mark.parametrize("generate", IMPLEMENTATIONS)
def test_five_rods_along_a_horizontal_path(generate):
    mask = generate((20, 20), [(0, 0), (10, 0)], 4)
    assert mask.shape == (20, 20) and mask.dtype == np.uint8
    assert set(np.unique(mask)) == {0, 1}
    # Full-height bands of width 4 at x = 0, 2.5, 5, 7.5 and 10: the last one spans columns 8..12.
    assert mask[:, :13].all() and not mask[:, 13:].any()
    # The same path with one rod at x = 10 alone shows where the last band lies.
    last = generate((20, 20), [(10, 0)], 4)
    assert np.flatnonzero(last.any(axis=0)).tolist() == [8, 9, 10, 11, 12]


CASES = [
    ((20, 20), [(0, 0), (10, 0)], 4, {}),
    ((40, 30), [(5, 5)], 3, {}),
    ((40, 30), [(5, 5), (6, 5)], 4, {}),
    ((40, 30), [(5, 5), (9, 5)], 4, {}),
    ((50, 60), [(3, 4), (20, 17), (20, 17), (41, 2), (7, 33)], 5, {"tool_angle": 30}),
    ((50, 60), [(10, 10), (10, 10), (30, 10)], (6, 99), {"fill_value": 255}),
    ((32, 32), [(1.5, 2.25), (30.75, 29.5)], 3, {"tool_angle": 90, "fill_value": 7}),
    ((64, 48), [[0, 0], [47, 63]], [2, 5], {"tool_angle": -12.5}),
]


@pytest.mark.parametrize("generate", IMPLEMENTATIONS)
@pytest.mark.parametrize("image_size, centers, tool_size, options", CASES)
def test_matches_the_numpy_formulation(generate, image_size, centers, tool_size, options):
    expected = reference(image_size, centers, tool_size, **options)
    np.testing.assert_array_equal(generate(image_size, centers, tool_size, **options), expected)


def test_angle_orients_the_bands():
    vertical = compiled.generate_multi_rod_mask((30, 30), [(15, 15)], 4)
    horizontal = compiled.generate_multi_rod_mask((30, 30), [(15, 15)], 4, tool_angle=90)
    assert vertical[:, 15].all() and not vertical[:, 0].any()
    assert horizontal[15, :].all() and not horizontal[0, :].any()


def test_extra_keywords_are_ignored():
    plain = custom_node.generate_multi_rod_mask((10, 10), [(5, 5)], 2)
    extra = custom_node.generate_multi_rod_mask((10, 10), [(5, 5)], 2, colour="red", anything=3)
    np.testing.assert_array_equal(plain, extra)


def test_negative_width_on_a_single_centre_gives_an_empty_mask():
    assert not compiled.generate_multi_rod_mask((10, 10), [(5, 5)], -2).any()


@pytest.mark.parametrize("generate", IMPLEMENTATIONS)
@pytest.mark.parametrize("args", [
    ((20, 20), [(0, 0), (10, 0)], 6.0),
    ((20, 20), [(0, 0), (10, 0)], np.int64(6)),
    ((20, 20), [(0, 0), (10, 0)], ()),
    ((20, 20), [(0, 0), (10, 0)], 0),
    ((20, 20), [(0, 0), (10, 0)], -2),
    ((20, 20), [], 4),
    ((20, 20), [(1, 2, 3)], 4),
    ((20.0, 20), [(0, 0)], 4),
    (20, [(0, 0)], 4),
])
def test_malformed_input_fails(generate, args):
    with pytest.raises(Exception):
        generate(*args)
