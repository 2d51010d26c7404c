import logging
import sys
import textwrap

import pytest

from orvane_ext_plexora.core import user_block_loader


PACKAGE = "orvane_ext_plexora.customNodes."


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


@pytest.fixture
def ubl():
    return user_block_loader


class Folder:
    """A custom node folder in a temporary place."""

    def __init__(self, path):
        self.path = path
        path.mkdir()

    def __str__(self):
        return str(self.path)

    def write(self, name, source):
        (self.path / name).write_text(textwrap.dedent(source))
        return str(self.path / name)


@pytest.fixture
def folder(tmp_path):
    """A custom node folder; the modules loaded from it leave sys.modules afterwards."""
    root = Folder(tmp_path / "customNodes")
    before = set(sys.modules)
    yield root
    for name in set(sys.modules) - before:
        if name.startswith(PACKAGE):
            del sys.modules[name]


@pytest.fixture
def loader(ubl, folder):
    return ubl.UserBlockLoader(custom_nodes_dir=str(folder), identifier_base="custom.nodes")
