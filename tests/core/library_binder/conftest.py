import importlib
import logging
import sys
import textwrap
import uuid

import pytest

from orvane_ext_plexora.core import library_binder


@pytest.fixture
def lb():
    return library_binder


class LogRecords(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []

    def emit(self, record):
        self.records.append((record.levelname, record.getMessage()))

    def messages(self, level=None):
        return [text for lvl, text in self.records if level is None or lvl == level]


@pytest.fixture
def logs():
    handler = LogRecords()
    root = logging.getLogger()
    old_level = root.level
    root.setLevel(logging.DEBUG)
    root.addHandler(handler)
    yield handler
    root.removeHandler(handler)
    root.setLevel(old_level)


FAKE_PACKAGE = '''
__version__ = "1.0"

def add(a, b=2):
    """Add two numbers."""
    return a + b

def scale(x, /, factor=2.0):
    return x * factor

def generic(*args, **kwargs):
    """generic(src, /, ksize, dst=<no value>)

    Documented only."""
    return (args, kwargs)

class Tools:
    @staticmethod
    def double(v):
        return 2 * v

    @classmethod
    def build(cls):
        return cls()

    def method(self):
        return self

def _private(x):
    return x
'''


@pytest.fixture
def fake_package(tmp_path, monkeypatch):
    """A small importable package; returns (name, folder). Extra source can be appended."""
    name = "plxfake_" + uuid.uuid4().hex[:8]
    folder = tmp_path / "site"
    (folder / name).mkdir(parents=True)
    (folder / name / "__init__.py").write_text(textwrap.dedent(FAKE_PACKAGE))
    monkeypatch.syspath_prepend(str(folder))
    importlib.invalidate_caches()
    yield name, folder / name
    sys.modules.pop(name, None)


@pytest.fixture
def cache_dir(tmp_path):
    folder = tmp_path / "cache"
    return str(folder)
