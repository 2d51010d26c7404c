"""The module's Python face: the installer the canvas adaptation calls after loading it."""

from orvane_ext_plexora.core import canvas_arrange


def test_installing_the_adapter_twice_is_harmless():
    assert canvas_arrange.patch_nodegraph_auto_layout() is None
    assert canvas_arrange.patch_nodegraph_auto_layout() is None
