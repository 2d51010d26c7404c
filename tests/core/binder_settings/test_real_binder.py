"""The dry run and the settings manager with the real library binder loaded on demand."""
import glob
import json
import os
import sys
import types

import pytest


def wrap_folders(folder):
    return glob.glob(os.path.join(folder, "plexora_wrap_test_*"))


def test_dry_run_creates_classes_and_removes_its_folder(settings, tmp_path, monkeypatch):
    # A temporary folder of its own: other tests running meanwhile make and remove theirs.
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    report = settings.test_package_wrap(package_name="json", identifier_base="json.functions",
                                        include_patterns=["dump"])
    assert (report["ok"], report["import_ok"], report["discovered"], report["created"], report["failed"]) == \
        (True, True, 2, 2, 0)
    assert report["message"] == "Discovered 2, created 2, failed 0."
    assert wrap_folders(tmp_path) == []


def test_dry_run_without_nodes_and_without_matches(settings, tmp_path):
    report = settings.test_package_wrap(package_name="json", identifier_base="json.functions",
                                        include_patterns=["load"], cache_dir=str(tmp_path), create_nodes=False)
    assert (report["ok"], report["message"]) == (True, "Discovered 2 function(s).")
    report = settings.test_package_wrap(package_name="json", identifier_base="json.functions",
                                        include_patterns=["nothing_matches"])
    assert report["ok"] is False and report["discovered"] == 0


def test_dry_run_counts_a_function_whose_class_cannot_be_made(settings, monkeypatch):
    package = types.ModuleType("plx_dry_run_pkg")
    package.good = lambda x: x
    setattr(package, "bad-name", lambda x: x)
    monkeypatch.setitem(sys.modules, "plx_dry_run_pkg", package)
    report = settings.test_package_wrap(package_name="plx_dry_run_pkg", identifier_base="pkg.functions")
    assert (report["ok"], report["discovered"], report["created"], report["failed"]) == (False, 2, 1, 1)
    [failure] = report["failures"]
    assert failure["name"] == "bad-name" and failure["error"].startswith("ValueError: function name 'bad-name'")


def test_manager_builds_real_binders_and_clears_one_cache(settings, tmp_path):
    config = tmp_path / "binder_settings.json"
    config.write_text(json.dumps({"json": {"package_name": "json", "identifier_base": "json.functions",
                                           "include_patterns": ["dump"], "enabled": True}}))
    cache = tmp_path / "cache"
    manager = settings.AutoWrapperManager(str(config), str(cache))
    binder = manager.create_wrapper("json")
    assert type(binder).__name__ == "LibraryBinder" and binder.cache_dir == str(cache)
    classes = manager.get_all_node_classes()
    assert sorted(c.__identifier__ for c in classes if c.__identifier__.startswith("json.")) == \
        ["json.functions.dump", "json.functions.dumps"]
    path = binder._get_cache_path()
    assert os.path.isfile(path)
    manager.clear_cache("json")
    assert not os.path.exists(path)
