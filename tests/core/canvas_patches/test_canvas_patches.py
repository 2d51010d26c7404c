"""Python face of the canvas adaptation: the driver, the colour tuple and the style-sheet helper."""

import sys
import types

import pytest

from orvane_ext_plexora.core import canvas_patches


def test_rgb_tuple_behaves_like_an_enum_member():
    colour = canvas_patches._RgbTuple((65, 65, 65))
    assert colour.value == (65, 65, 65)
    assert list(colour) == [65, 65, 65]
    red, green, blue = colour
    assert (red, green, blue) == (65, 65, 65)
    assert repr(colour) == "_RgbTuple(65, 65, 65)"
    assert canvas_patches._RgbTuple([1, 2, 3]).value == (1, 2, 3)
    with pytest.raises(AttributeError):
        colour.other = 1
    assert canvas_patches.ITEM_BORDER_COLOR.value == (65, 65, 65)
    assert canvas_patches._border_color_rgb() == (65, 65, 65)


@pytest.mark.parametrize("style, text", [
    ({}, ""),
    ({"SEL": {}}, "SEL {\n}\n"),
    ({"SEL": {"name": "value"}}, "SEL {\n  name:value;\n}\n"),
    ({"A": {"n": 3, "f": 1.5}, "B": {"g": 2.0}}, "A {\n  n:3;\n  f:1.5;\n}\nB {\n  g:2.0;\n}\n"),
])
def test_dict_to_stylesheet(style, text):
    assert canvas_patches._dict_to_stylesheet(style) == text


def test_dict_to_stylesheet_needs_mappings():
    with pytest.raises(AttributeError):
        canvas_patches._dict_to_stylesheet({"SEL": ["not", "a", "mapping"]})


def test_driver_retries_until_the_layout_module_is_there(caplog):
    name = "orvane_ext_plexora.core.canvas_arrange"
    sys.modules[name] = None
    caplog.set_level("DEBUG")
    assert canvas_patches.ensure_canvas_patches() is False
    assert any(r.getMessage().startswith("Failed to apply NodeGraphQt compatibility patches: ")
               for r in caplog.records if r.levelname == "WARNING")

    module = types.ModuleType(name)
    module.calls = 0

    def patch_nodegraph_auto_layout():
        module.calls += 1

    module.patch_nodegraph_auto_layout = patch_nodegraph_auto_layout
    sys.modules[name] = module
    caplog.clear()
    assert canvas_patches.ensure_canvas_patches() is True
    assert [r.getMessage() for r in caplog.records] == ["NodeGraphQt compatibility patches applied"]
    caplog.clear()
    assert canvas_patches.ensure_canvas_patches() is True
    assert caplog.records == []
    assert module.calls == 1


def test_harden_node_viewer_accepts_none():
    assert canvas_patches.harden_node_viewer(None) is None
