"""The shipped menu definition file names only registered commands, every one of them, and no
shortcut of it repeats one of the window's canvas shortcuts (Qt would fire neither)."""

import json
import pathlib

from orvane_ext_plexora.hotkeys import shortcut_actions

HOTKEYS = pathlib.Path(shortcut_actions.__file__).with_name("hotkeys.json")

CANVAS_SHORTCUTS = {
    "Ctrl+S", "Ctrl+Shift+S", "Ctrl+O", "Ctrl+Shift+P", "Ctrl+Shift+E", "Ctrl+Shift+I", "Ctrl+A",
    "Ctrl+Shift+A", "D", "Ctrl+Shift+X", "Ctrl+D", "=", "-", "H", "L", "Alt+Enter", "Alt+1", "Alt+2",
    "Alt+3", "Shift+1", "Shift+2", "Ctrl+Y",
}


def entries(items):
    for entry in items:
        yield entry
        if entry.get("type") == "menu":
            yield from entries(entry["items"])


def test_every_command_is_registered_and_listed():
    menu = json.loads(HOTKEYS.read_text(encoding="utf-8"))
    named = [e["function_name"] for e in entries(menu) if e.get("type") == "command"]
    registered = shortcut_actions.command_names()
    assert sorted(set(named)) == sorted(registered)
    assert len(named) == len(set(named)) == 48


def test_edit_menu_and_align_submenu_have_the_shape_the_window_looks_for():
    menu = json.loads(HOTKEYS.read_text(encoding="utf-8"))
    assert any(e.get("label") == "&Edit" and e.get("type") == "menu" for e in menu)
    # The window keeps a top-level "Align" submenu in step with the selection.
    align = next(e for e in menu if e.get("type") == "menu" and e.get("label", "").replace("&", "") == "Align")
    distribute = [e["function_name"] for e in align["items"] if e.get("label", "").startswith("Distribute")]
    assert distribute == ["distribute_nodes_horizontal", "distribute_nodes_vertical"]


def test_no_shortcut_repeats_a_canvas_shortcut():
    menu = json.loads(HOTKEYS.read_text(encoding="utf-8"))
    shortcuts = [e["shortcut"] for e in entries(menu) if "shortcut" in e]
    assert shortcuts
    assert not CANVAS_SHORTCUTS & set(shortcuts)
    assert len(shortcuts) == len(set(shortcuts))
