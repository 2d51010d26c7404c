import importlib
import logging
import sys
import textwrap

import pytest

from orvane_ext_plexora.core import plugin_api_blocks


class LogRecords(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []

    def emit(self, record):
        self.records.append(record)

    def messages(self, level=None):
        return [r.getMessage() for r in self.records if level is None or r.levelname == level]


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


@pytest.fixture
def pab():
    return plugin_api_blocks


class Site:
    """A temporary site folder on the import path holding fake extension distributions."""

    def __init__(self, root):
        self.root = root
        self.packages = []

    def package(self, import_name, files=None):
        """A package folder with an `__init__.py` and the given files (name -> text or bytes)."""
        folder = self.root / import_name
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "__init__.py").write_text("")
        for name, content in (files or {}).items():
            data = content if isinstance(content, bytes) else textwrap.dedent(content).encode("utf-8")
            (folder / name).write_bytes(data)
        self.packages.append(import_name)
        importlib.invalidate_caches()
        return folder

    def distribution(self, name, top_level=None, packages=None):
        """Installed metadata for `name`; `top_level` is the text of top_level.txt (None: no file)."""
        info = self.root / (name.replace("-", "_") + "-1.0.dist-info")
        info.mkdir()
        (info / "METADATA").write_text(f"Metadata-Version: 2.1\nName: {name}\nVersion: 1.0\n")
        if top_level is not None:
            (info / "top_level.txt").write_text(top_level)
        for import_name, files in (packages or {}).items():
            self.package(import_name, files)
        importlib.invalidate_caches()


@pytest.fixture
def site(tmp_path, monkeypatch):
    root = tmp_path / "site"
    root.mkdir()
    monkeypatch.syspath_prepend(str(root))
    importlib.invalidate_caches()
    site = Site(root)
    yield site
    for name in list(sys.modules):
        if name.split(".")[0] in site.packages:
            del sys.modules[name]
    importlib.invalidate_caches()
