"""Shared helpers: the module under test and a runner for generated scripts.

Generated scripts are executed for real (numpy, OpenCV) in a fresh namespace. OpenCV's window
calls are replaced by recorders, so the image helper's wait for a key returns at once.
"""
import contextlib
import io
import json
import pathlib

import pytest

from orvane_ext_plexora.core import script_bridge

GOLDEN = pathlib.Path(__file__).parent / "golden"


@pytest.fixture
def bridge():
    return script_bridge


@pytest.fixture
def convert():
    def run(session):
        converter = script_bridge.GraphToCodeConverter()
        return converter.convert_session(session), converter
    return run


@pytest.fixture
def shown(monkeypatch):
    """Replaces OpenCV's display calls; returns the list of (title, image) shown."""
    import cv2
    calls = []
    monkeypatch.setattr(cv2, "imshow", lambda title, image: calls.append((title, image)))
    monkeypatch.setattr(cv2, "waitKey", lambda delay: 13)
    monkeypatch.setattr(cv2, "destroyAllWindows", lambda: None)
    return calls


@pytest.fixture
def run_script(shown, tmp_path, monkeypatch):
    """Executes a script text; returns (printed text, namespace). Runs in tmp_path."""
    monkeypatch.chdir(tmp_path)

    def run(code, **globals_):
        namespace = {"__name__": "__generated__", **globals_}
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            exec(compile(code, "<generated>", "exec"), namespace)
        return out.getvalue(), namespace
    return run


def load_golden(name):
    session = json.loads((GOLDEN / f"{name}.json").read_text(encoding="utf-8"))
    expected = (GOLDEN / f"{name}.py").read_text(encoding="utf-8")
    return session, expected
