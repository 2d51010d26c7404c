import enum
import sys
import types

import pytest

from orvane_ext_plexora.core import theming


class Manager:
    def __init__(self, name=None, sheet=""):
        self._name = name
        self._sheet = sheet

    def get_current_theme(self):
        return self._name

    def get_theme_stylesheet(self):
        return self._sheet


class Context:
    def __init__(self, manager):
        self.manager = manager
        self.asked = []

    def get_component(self, name):
        self.asked.append(name)
        return self.manager


class RaisingContext:
    def get_component(self, name):
        raise RuntimeError("host is gone")


class Widget:
    """A widget stand-in: optional context, optional parent, records its style sheet."""

    def __init__(self, parent=None, app_context=None):
        self._parent = parent
        if app_context is not None:
            self.app_context = app_context
        self.sheet = "original"

    def parent(self):
        return self._parent

    def setStyleSheet(self, text):
        self.sheet = text


@pytest.fixture
def qt_widget_class(monkeypatch):
    """Registers a Qt binding module whose QWidget the parent walk accepts as a widget."""
    widgets = types.ModuleType("PySide6.QtWidgets")

    class QWidget(Widget):
        pass

    widgets.QWidget = QWidget
    monkeypatch.setitem(sys.modules, "PySide6.QtWidgets", widgets)
    return QWidget


EXTRA = "\nQGraphicsView {\n    background-color: transparent;\n    border: none;\n}\n"


def test_extra_widget_qss_is_the_fixed_rule_text():
    assert theming.extra_widget_qss() == EXTRA
    assert len(EXTRA) == 72


@pytest.mark.parametrize("name, expected", [
    ("Solarized Light", "light"),
    ("SOLARIZED LIGHT", "light"),
    ("twilight", "light"),
    ("Dark+", "dark"),
    ("Monokai", "dark"),
    ("highcontrast", "dark"),
])
def test_host_theme_name_decides_by_case_insensitive_substring(name, expected):
    assert theming.resolve_theme_id(app_context=Context(Manager(name))) == expected


def test_non_text_theme_name_is_converted_to_text():
    class Names(enum.Enum):
        SOFT = "soft"

        def __str__(self):
            return "Soft Light"

    assert theming.resolve_theme_id(None, Context(Manager(Names.SOFT))) == "light"
    assert theming.resolve_theme_id(None, Context(Manager(12))) == "dark"


def test_get_current_theme_wins_over_current_theme():
    class Both(Manager):
        current_theme = "dark"

    assert theming.resolve_theme_id(app_context=Context(Both("light"))) == "light"


def test_current_theme_attribute_is_read_when_method_is_missing():
    class AttributeOnly:
        current_theme = "Paper Light"

    assert theming.resolve_theme_id(app_context=Context(AttributeOnly())) == "light"


def test_the_manager_is_fetched_under_its_component_name():
    context = Context(Manager("light"))
    theming.resolve_theme_id(app_context=context)
    assert context.asked == ["theme_manager"]


@pytest.mark.parametrize("context", [
    Context(None),
    Context(Manager(None)),
    Context(Manager("")),
    Context(Manager(0)),
    Context(object()),
    RaisingContext(),
])
def test_host_without_an_answer_leaves_the_palette_to_decide(context):
    # pytest runs without a Qt application object, so the palette answer is "dark".
    assert theming.resolve_theme_id(app_context=context) == "dark"


def test_without_arguments_and_application_the_theme_is_dark():
    assert theming.resolve_theme_id() == "dark"


def test_a_given_context_means_the_widget_is_never_examined():
    class Untouchable:
        def __getattr__(self, name):
            raise AssertionError("widget was examined")

    assert theming.resolve_theme_id(Untouchable(), Context(Manager("light"))) == "light"


def test_context_is_found_on_a_parent_widget(qt_widget_class):
    parent = qt_widget_class(app_context=Context(Manager("light")))
    child = Widget(parent=parent)
    assert theming.resolve_theme_id(child) == "light"


def test_walk_stops_at_a_parent_that_is_not_a_widget(qt_widget_class):
    holder = Widget(app_context=Context(Manager("light")))
    child = Widget(parent=holder)
    assert theming.resolve_theme_id(child) == "dark"


def test_walk_stops_at_an_object_without_callable_parent():
    class NoParent:
        parent = "not callable"

    assert theming.resolve_theme_id(NoParent()) == "dark"


def test_errors_while_walking_reach_the_caller():
    class Broken:
        @property
        def app_context(self):
            raise ValueError("broken widget")

    with pytest.raises(ValueError, match="broken widget"):
        theming.resolve_theme_id(Broken())


def test_is_light_theme_returns_a_bool():
    assert theming.is_light_theme(app_context=Context(Manager("light"))) is True
    assert theming.is_light_theme() is False


def test_apply_sets_host_sheet_and_extra_on_the_widget_only(qt_widget_class):
    parent = qt_widget_class(app_context=Context(Manager("dark", "QWidget { color: red; }")))
    child = Widget(parent=parent)
    theming.apply_orvane_stylesheet(child)
    assert child.sheet == "QWidget { color: red; }" + EXTRA
    assert parent.sheet == "original"


@pytest.mark.parametrize("context", [
    Context(Manager("dark", "")),
    Context(Manager("dark", None)),
    Context(Manager("dark", 42)),
    Context(None),
    RaisingContext(),
    None,
])
def test_apply_without_a_usable_sheet_changes_nothing(context):
    widget = Widget()
    theming.apply_orvane_stylesheet(widget, context)
    assert widget.sheet == "original"


# --- colour sets and style sheet fragments ---

def test_canvas_colors():
    assert theming.canvas_colors("light") == ((236, 236, 236), (210, 210, 210))
    assert theming.canvas_colors("dark") == ((50, 50, 50), (70, 70, 70))


@pytest.mark.parametrize("theme", ["Light", "LIGHT", "dark", "", "solarized-light"])
def test_only_exact_light_selects_the_light_variant(theme):
    dark = "dark"
    assert theming.canvas_colors(theme) == theming.canvas_colors(dark)
    assert theming.explorer_colors(theme) == theming.explorer_colors(dark)
    assert theming.gutter_colors(theme) == theming.gutter_colors(dark)
    assert theming.code_editor_qss(theme) == theming.code_editor_qss(dark)
    assert theming.copy_button_qss(theme) == theming.copy_button_qss(dark)
    assert theming.search_dialog_qss(theme) == theming.search_dialog_qss(dark)
    assert theming.instruction_label_qss(theme) == theming.instruction_label_qss(dark)


def test_explorer_colors_keys_values_and_fresh_mappings():
    light = theming.explorer_colors("light")
    assert list(light) == ["category_bg", "category_fg", "package_bg", "package_fg", "node_fg"]
    assert light["category_bg"] == (210, 218, 235, 160)
    assert light["node_fg"] == (28, 28, 28, 255)
    dark = theming.explorer_colors(theme="dark")
    assert dark == {
        "category_bg": (80, 80, 120, 100),
        "category_fg": (220, 220, 255, 255),
        "package_bg": (70, 70, 70, 80),
        "package_fg": (200, 220, 200, 255),
        "node_fg": (180, 180, 180, 255),
    }
    light["node_fg"] = None
    assert theming.explorer_colors("light") is not light
    assert theming.explorer_colors("light")["node_fg"] == (28, 28, 28, 255)


def test_gutter_colors():
    assert theming.gutter_colors("light") == ((243, 243, 243, 255), (110, 110, 110, 255))
    assert theming.gutter_colors("dark") == ((37, 37, 38, 255), (133, 133, 133, 255))


@pytest.mark.parametrize("platform, family", [
    ("linux", "DejaVu Sans Mono"),
    ("cygwin", "DejaVu Sans Mono"),
    ("darwin", "Monaco"),
    ("win32", "Consolas"),
    ("win32x", "DejaVu Sans Mono"),
])
def test_monospace_family_by_platform_name(monkeypatch, platform, family):
    monkeypatch.setattr(sys, "platform", platform)
    assert theming.monospace_family() == family


def test_code_editor_qss(monkeypatch):
    monkeypatch.setattr(sys, "platform", "linux")
    family = theming.monospace_family()
    assert family == "DejaVu Sans Mono"
    for theme in ("light", "dark"):
        text = theming.code_editor_qss(theme)
        assert text.startswith("QPlainTextEdit { font-family: '" + family + "', monospace; font-size: 10pt;")
        assert len(text) == len(family) + 170
        assert text.endswith(" }")
    assert "background-color: #1e1e1e; color: #d4d4d4; border: 1px solid #3e3e3e; " \
           "selection-background-color: #264f78; }" in theming.code_editor_qss("dark")
    monkeypatch.setattr(sys, "platform", "win32")
    assert theming.code_editor_qss("dark").startswith("QPlainTextEdit { font-family: 'Consolas', monospace;")


def test_copy_button_qss_has_the_hover_rule_right_after_the_first_rule():
    for theme in ("light", "dark"):
        assert "}QToolButton:hover {" in theming.copy_button_qss(theme)
    assert theming.copy_button_qss("light").endswith(
        "QToolButton:hover { background-color: rgba(230, 230, 230, 245); }")


def test_instruction_label_qss():
    assert "color: rgb(17, 17, 17);" in theming.instruction_label_qss("light")
    assert "color" not in theming.instruction_label_qss("dark")


def test_search_dialog_qss_shapes():
    light = theming.search_dialog_qss("light")
    dark = theming.search_dialog_qss("dark")
    assert (len(light), len(dark)) == (798, 606)
    assert light.startswith("\n") and dark.startswith("\n")
    light_lines = light.split("\n")
    dark_lines = dark.split("\n")
    assert (len(light_lines), len(dark_lines)) == (23, 17)
    assert light_lines[1] == " " * 12 + "QDialog { background: transparent; }"
    assert light_lines[-1] == " " * 8 and dark_lines[-1] == " " * 4
    assert "border:" not in dark_lines[2]


@pytest.mark.parametrize("function", [
    theming.canvas_colors, theming.explorer_colors, theming.gutter_colors,
    theming.code_editor_qss, theming.copy_button_qss, theming.search_dialog_qss,
    theming.instruction_label_qss,
])
def test_theme_must_be_a_plain_str(function):
    class Text(str):
        pass

    for bad in (None, 1, b"light", Text("light")):
        with pytest.raises(TypeError, match="theme"):
            function(bad)
