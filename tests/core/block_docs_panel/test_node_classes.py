"""Module constants, palettes and the information functions on Python node classes."""

import os

import pytest

from orvane_ext_plexora.core import block_docs_panel as bdp

KEYS = ["kw", "builtin", "string", "number", "comment", "param", "type", "heading", "default", "title",
        "subtitle", "body", "muted", "accent", "code_bg", "error_title", "error_sub", "exc", "hint_bg",
        "hint_border", "hint_fg", "inline_code_bg", "panel_bg", "panel_border", "panel_fg", "scroll",
        "error_bg", "error_border"]


def test_constants():
    assert (bdp._PANEL_WIDTH, bdp._MAX_DOC_CHARS, bdp._HOVER_MARGIN, bdp._PANEL_GAP, bdp._INFO_ICON_SIZE) == (
        400, 2000, 20, 6, 18)
    folder = os.path.dirname(os.path.abspath(bdp.__file__))
    assert bdp._INFO_ICON_PATH == os.path.join(folder, "info_icon.svg")
    assert os.path.isfile(bdp._INFO_ICON_PATH)
    assert isinstance(bdp._EVENT_APP_DEACTIVATE, int)


def test_palettes_share_their_keys_in_table_order():
    assert list(bdp._HL_DARK) == KEYS
    assert list(bdp._HL_LIGHT) == KEYS
    assert (bdp._HL_DARK["kw"], bdp._HL_DARK["default"], bdp._HL_LIGHT["kw"]) == ("#C586C0", "#D4D4D4", "#AF00DB")
    assert bdp._HL_DARK["panel_bg"] == "rgba(30, 30, 36, 246)"
    assert bdp._HL_LIGHT["error_border"] == "rgba(198, 40, 40, 180)"
    assert bdp._HL_DARK["heading"] == bdp._HL_DARK["builtin"]
    assert bdp._HL_LIGHT["exc"] == bdp._HL_LIGHT["error_title"]


def test_aliases_follow_the_dark_palette():
    assert bdp._HL_KW == "#C586C0"
    assert bdp._HL_DEFAULT == "#D4D4D4"
    assert bdp._HL_TYPE == bdp._HL_DARK["type"]


@pytest.mark.parametrize("theme, light", [("light", True), ("dark", False), ("Light", False), ("", False),
                                          (None, False)])
def test_palette_choice(theme, light):
    assert bdp._hl(theme) is (bdp._HL_LIGHT if light else bdp._HL_DARK)
    assert bdp._hl() is bdp._HL_DARK


class Documented:
    """
        Blurs an image.

        Keeps edges.
    """


class Undocumented(Documented):
    pass


class BlankDoc(Documented):
    """

    """


class Blur:
    NODE_NAME = "Blur"
    __identifier__ = "filters.blur"
    type_ = "filters.blur.BlurNode"

    def function_body(self, image, ksize=3):
        return image


class Unnamed(Blur):
    NODE_NAME = ""

    def function_body(cls, image, *, sigma: float = 1.0) -> int:
        return 0


def test_own_docstring_is_cleaned_and_never_inherited():
    assert bdp._get_own_docstring(Documented) == "Blurs an image.\n\nKeeps edges."
    assert bdp._get_own_docstring(Undocumented) is None
    assert bdp._get_own_docstring(BlankDoc) is None
    with pytest.raises(AttributeError):
        bdp._get_own_docstring(3)


def test_signature_drops_self_and_cls_and_uses_the_display_name():
    assert bdp.get_node_signature(Blur) == "Blur(image, ksize=3)"
    assert bdp.get_node_signature(Unnamed) == "Unnamed(image, *, sigma: float = 1.0) -> int"
    assert bdp.get_node_signature(Documented) is None

    assert bdp.get_node_signature(type("NoSig", (), {"function_body": staticmethod(min)})) is None


def test_node_info_record():
    assert bdp.get_node_info(None) is None
    info = bdp.get_node_info(Blur)
    assert info == {"name": "Blur", "type_": "filters.blur.BlurNode", "signature": "Blur(image, ksize=3)",
                    "docstring": None}
    assert list(info) == ["name", "type_", "signature", "docstring"]

    class Failing:
        __identifier__ = "x.y"

        @staticmethod
        def type_():
            raise RuntimeError("no type")

    assert bdp.get_node_info(Failing)["type_"] == "x.y"
    assert bdp.get_node_info(type("Bare", (), {"type_": staticmethod(lambda: "")}))["type_"] == ""


@pytest.mark.parametrize("length, expected", [(2000, 2000), (2001, 2000), (5, 5)])
def test_docstring_is_cut_at_2000_characters(length, expected):
    doc = "d" * (length - 1) + "e"
    info = bdp.get_node_info(type("Long", (), {"__doc__": doc}))
    assert len(info["docstring"]) == expected
    if length > 2000:
        assert info["docstring"] == doc[:1997] + "..."
    else:
        assert info["docstring"] == doc


def test_info_text_for_the_properties_panel():
    Blur.__doc__ = "Blurs."
    try:
        lines = bdp.format_node_info_text(Blur).split("\n")
    finally:
        Blur.__doc__ = None
    assert lines == ["Blur", "Type: filters.blur.BlurNode", "", "Signature:", "Blur(image, ksize=3)", "",
                     "Documentation:", "Blurs."]
    assert bdp.format_node_info_text(type("OnlyName", (), {})) == "OnlyName"
    assert bdp.format_node_info_text(None) is None


def test_resolving_a_node_class():
    assert bdp.resolve_node_class(None, Blur) is Blur
    assert bdp.resolve_node_class(None, "basic.variable.VAR") is None
    assert bdp.resolve_node_class(object(), 3) is None

    class Factory:
        def get_class(self, name):
            if name == "boom":
                raise KeyError(name)
            return Blur if name == "filters.blur.BlurNode" else None

    graph = type("Graph", (), {"node_factory": Factory()})()
    assert bdp.resolve_node_class(graph, "filters.blur.BlurNode") is Blur
    assert bdp.resolve_node_class(graph, "boom") is None
    assert bdp.resolve_node_class(graph, "unknown") is None


@pytest.mark.parametrize("name", ["attach_node_info_icon", "position_node_info_icon", "get_node_info_icon_item"])
def test_badge_functions_accept_no_view(name):
    assert getattr(bdp, name)(None) is None
    with pytest.raises(TypeError):
        getattr(bdp, name)(object())


class Mode(__import__("enum").Enum):
    ALPHA = 1
    BETA = 2


def _picker(default):
    def pick(x, mode: Mode = default):
        return x
    return type("Pick", (), {"NODE_NAME": "pick", "function_body": staticmethod(pick)})


# An enumeration parameter's default shows as its field shows it: by the member's name, for the
# member itself or for a member's value; any other default as it is.
@pytest.mark.parametrize("default, shown", [(Mode.ALPHA, "ALPHA"), (2, "BETA"), (9, "9"), (None, "None")])
def test_an_enumeration_default_shows_as_its_field_shows_it(default, shown):
    assert bdp.get_node_signature(_picker(default)) == f"pick(x, mode: Mode = {shown})"
