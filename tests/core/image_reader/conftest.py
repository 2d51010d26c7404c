import logging
import struct
import sys
import types

import numpy as np
import pytest

from orvane_ext_plexora.core import image_reader


@pytest.fixture
def reader():
    return image_reader


@pytest.fixture
def no_fallback_libraries(monkeypatch):
    """Makes tifffile, Pillow and SimpleITK fail to import."""
    for name in ("tifffile", "PIL", "PIL.Image", "SimpleITK"):
        monkeypatch.setitem(sys.modules, name, None)


@pytest.fixture
def fake_tifffile(monkeypatch):
    """Installs a tifffile whose imread returns the array the test sets."""
    module = types.ModuleType("tifffile")
    module.result = None

    def imread(path):
        if isinstance(module.result, Exception):
            raise module.result
        return module.result

    module.imread = imread
    monkeypatch.setitem(sys.modules, "tifffile", module)
    return module


@pytest.fixture
def fake_simpleitk(monkeypatch):
    module = types.ModuleType("SimpleITK")
    module.result = None
    module.ReadImage = lambda path: ("image", path)
    module.GetArrayFromImage = lambda image: module.result
    monkeypatch.setitem(sys.modules, "SimpleITK", module)
    return module


class RecordingReader:
    """Stands in for cv2.imread and records how it was called."""

    def __init__(self, result="decoded"):
        self.calls = []
        self.result = result

    def __call__(self, *args):
        self.calls.append(args)
        return self.result


def tiff_header(order, big, photometric, tag_type=3, position=0):
    """A minimal TIFF whose first directory holds tag 262 as entry `position`."""
    e = "<" if order == b"II" else ">"
    entries = []
    for index in range(position + 1):
        tag = 262 if index == position else 256
        entries.append((tag, tag_type if tag == 262 else 3))
    if big:
        head = order + struct.pack(e + "HHHQ", 43, 8, 0, 16)
        body = struct.pack(e + "Q", len(entries))
        for tag, kind in entries:
            value = struct.pack(e + "H", photometric) + b"\0" * 6 if kind == 3 else struct.pack(e + "Q", photometric)
            body += struct.pack(e + "HHQ", tag, kind, 1) + value
    else:
        head = order + struct.pack(e + "HI", 42, 8)
        body = struct.pack(e + "H", len(entries))
        for tag, kind in entries:
            value = struct.pack(e + "H", photometric) + b"\0\0" if kind == 3 else struct.pack(e + "I", photometric)
            body += struct.pack(e + "HHI", tag, kind, 1) + value
    return head + body


class RootRecords:
    """The records of the root logger only (the decoders log through loggers of their own)."""

    def __init__(self, caplog):
        self._caplog = caplog

    @property
    def records(self):
        return [r for r in self._caplog.records if r.name == "root"]


@pytest.fixture
def caplog_root(caplog):
    caplog.set_level(logging.DEBUG)
    return RootRecords(caplog)
