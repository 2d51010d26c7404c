import logging
import sys
import types

import pytest

from orvane_ext_plexora.core import binder_settings
from orvane_ext_plexora.core import library_binder


class FakeWrapper:
    def __init__(self, name, outcome):
        self.name = name
        self.outcome = outcome

    def get_placeholder_class(self):
        if isinstance(self.outcome, Exception):
            raise self.outcome
        return self.outcome


class FakeBinder(library_binder.LibraryBinder):
    """A LibraryBinder that records its arguments and lists `functions` of the class."""

    functions = {}
    instances = []
    fail_with = None
    node_classes_error = None

    def __init__(self, package_name, identifier_base, include_patterns=None, exclude_patterns=None,
                 max_functions=1000, cache_dir=None):
        if FakeBinder.fail_with is not None:
            raise FakeBinder.fail_with
        self.kwargs = dict(package_name=package_name, identifier_base=identifier_base,
                           include_patterns=include_patterns, exclude_patterns=exclude_patterns,
                           max_functions=max_functions, cache_dir=cache_dir)
        super().__init__(**self.kwargs)
        self._lazy_wrappers["stale"] = FakeWrapper("stale", object)
        self._placeholder_classes.append(object)
        self._initialized = True
        self.cleared = 0
        FakeBinder.instances.append(self)

    def clear_cache(self):
        self.cleared += 1
        return False

    def initialize(self):
        assert not self._initialized and not self._lazy_wrappers and not self._placeholder_classes
        self._initialized = True
        for name, outcome in list(self.functions.items())[: int(self.kwargs["max_functions"])]:
            self._lazy_wrappers[name] = FakeWrapper(name, outcome)

    def get_node_classes(self):
        if self.node_classes_error:
            raise self.node_classes_error
        return [self.kwargs["package_name"] + ".A", self.kwargs["package_name"] + ".B"]


@pytest.fixture
def fake_binder(monkeypatch):
    module = types.ModuleType("library_binder")
    module.LibraryBinder = FakeBinder
    module._binder_access = library_binder._binder_access
    FakeBinder.functions = {}
    FakeBinder.instances = []
    FakeBinder.fail_with = None
    FakeBinder.node_classes_error = None
    monkeypatch.setitem(sys.modules, "orvane_ext_plexora.core.library_binder", module)
    monkeypatch.setitem(sys.modules, "library_binder", module)
    return FakeBinder


@pytest.fixture
def no_binder(monkeypatch):
    monkeypatch.setitem(sys.modules, "orvane_ext_plexora.core.library_binder", None)
    monkeypatch.setitem(sys.modules, "library_binder", None)


@pytest.fixture
def settings():
    return binder_settings


@pytest.fixture
def root_log(caplog):
    caplog.set_level(logging.DEBUG)

    def messages(level=None):
        return [(r.levelname, r.getMessage()) for r in caplog.records
                if r.name == "root" and (level is None or r.levelname == level)]

    return messages
