"""Custom node files found, run as modules and described by function records."""
import json
import os
import sys
import threading

import pytest

TOOLS = '''
import os.path
from os.path import join

def b(x):
    return x

def a(image, ksize=3):
    """Blur it."""
    return (image, ksize)

lam = lambda q: q

def _hidden():
    pass

class K:
    @staticmethod
    def y(v):
        return v

    @staticmethod
    def x():
        return 1

    @staticmethod
    def _secret():
        pass

    @classmethod
    def c(cls):
        pass

    def m(self):
        pass

class Sub(K):
    pass

from json import JSONDecoder
'''


def names(records):
    return [r["display_name"] for r in records]


@pytest.mark.parametrize("path", ["", "missing"])
def test_a_missing_folder_gives_no_records_and_one_warning(ubl, tmp_path, logs, path):
    folder = str(tmp_path / path) if path else ""
    loader = ubl.UserBlockLoader(custom_nodes_dir=folder)
    assert loader.discover_all_functions() == []
    assert logs.messages("WARNING") == ["Custom nodes directory not found: " + folder]


def test_only_lower_case_py_files_not_starting_with_underscore_are_listed(loader, folder):
    for name in ["_private.py", "notes.txt", "UPPER.PY", "Mixed.py", "plain.py"]:
        folder.write(name, "")
    listed = sorted(os.path.basename(p) for p in loader.discover_modules())
    assert listed == ["Mixed.py", "plain.py"]
    assert all(p.startswith(str(folder)) for p in loader.discover_modules())


def test_records_come_in_name_order_with_the_file_path(loader, folder):
    path = folder.write("tools.py", TOOLS)
    records = loader.discover_all_functions()
    assert names(records) == ["a", "b", "lam", "K.x", "K.y"]
    assert list(records[0]) == ["name", "display_name", "callable", "signature", "class_name", "module_name",
                                "is_static", "docstring", "source_path"]
    a, b, lam, kx, ky = records
    assert (a["name"], a["class_name"], a["module_name"], a["is_static"], a["docstring"]) == ("a", None, "tools", False, "Blur it.")
    assert str(a["signature"]) == "(image, ksize=3)" and a["callable"](1) == (1, 3)
    assert b["docstring"] == ""
    assert (ky["name"], ky["class_name"], ky["is_static"], ky["callable"](5)) == ("y", "K", True, 5)
    assert {r["source_path"] for r in records} == {path}


def test_a_file_that_fails_is_reported_and_the_others_still_load(loader, folder, logs, capsys):
    broken = folder.write("broken.py", "def f(:\n")
    failing = folder.write("failing.py", "import plexora_no_such_module\n")
    folder.write("good.py", "def ok():\n    return 1\n")
    assert names(loader.discover_all_functions()) == ["ok"]
    errors = logs.messages("ERROR")
    assert any(m.startswith("Error loading module " + broken + ": ") for m in errors)
    assert "Error loading module " + failing + ": No module named 'plexora_no_such_module'" in errors
    assert "Traceback" in capsys.readouterr().err


def test_modules_load_under_the_package_path_and_never_shadow_a_real_module(loader, folder):
    folder.write("json.py", "def dumps(x):\n    return 'shadowed'\n")
    records = loader.discover_all_functions()
    assert names(records) == ["dumps"] and records[0]["module_name"] == "json"
    assert sys.modules["json"] is json and json.dumps(1) == "1"
    assert sys.modules["orvane_ext_plexora.customNodes.json"].dumps(1) == "shadowed"


def test_loading_again_gives_a_new_module_with_the_current_content(loader, folder):
    path = folder.write("live.py", "def f():\n    return 1\n")
    first = loader.load_module(path)
    folder.write("live.py", "def f():\n    return 2\n")
    records = loader.discover_all_functions()
    second = sys.modules["orvane_ext_plexora.customNodes.live"]
    assert second is not first and records[0]["callable"]() == 2 and first.f() == 1


def test_a_function_whose_signature_cannot_be_read_is_left_out(loader, folder, logs):
    folder.write("sigs.py", '''
        def fine(x):
            return x

        def odd(x):
            return x

        odd.__signature__ = "not a signature"
    ''')
    assert names(loader.discover_all_functions()) == ["fine"]
    assert any(m.startswith("Error inspecting function odd: ") for m in logs.messages("ERROR"))


def test_custom_nodes_loader_is_named_for_progress_and_scans_afresh(ubl, folder):
    source = ubl.custom_nodes_loader(str(folder))
    assert source.__name__ == "Custom Nodes" and not isinstance(source, type)
    assert source() == []
    folder.write("late.py", "def late():\n    return 1\n")
    classes = source()
    assert [c.__name__ for c in classes] == ["CustomNode_late_None_late"]


def test_factories_off_the_gui_thread(loader, folder):
    folder.write("tools.py", "def f(x):\n    return x\n")
    folder.write("my-tools.py", "def g(x):\n    return x\n")
    result = []
    worker = threading.Thread(target=lambda: result.extend(loader.get_all_node_classes()))
    worker.start()
    worker.join()
    assert len(result) == 2 and not any(isinstance(item, type) for item in result)
    made = sorted((item() for item in result), key=lambda c: c is None)
    assert made[0].__name__ == "CustomNode_tools_None_f" and made[1] is None


@pytest.mark.parametrize("arguments", [dict(custom_nodes_dir=3), dict(custom_nodes_dir="x", identifier_base=None)])
def test_the_constructor_refuses_non_text(ubl, arguments):
    with pytest.raises(TypeError):
        ubl.UserBlockLoader(**arguments)
