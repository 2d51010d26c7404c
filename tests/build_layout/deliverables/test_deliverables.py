"""The deliverable pattern seen from Python: modules import by path, one links the other."""
import logging
import os
import pathlib
import subprocess
import sys

import pytest

PROBE_ROOT = os.environ["PLEXORA_PROBE_ROOT"]


@pytest.fixture(autouse=True)
def probe_path(monkeypatch):
    monkeypatch.syspath_prepend(PROBE_ROOT)


def test_modules_import_by_package_path():
    from plexora_probe.core import probe_base, probe_user

    assert probe_user.greet_twice("y") == "hello y; hello y"
    first = probe_base.next_ticket()
    assert probe_user.next_ticket() == first + 1


def test_soname_is_the_file_name_and_runpath_is_relative():
    from plexora_probe.core import probe_user

    path = pathlib.Path(probe_user.__file__)
    dynamic = subprocess.run(["readelf", "-d", str(path)], capture_output=True, text=True, check=True).stdout
    assert f"Library soname: [{path.name}]" in dynamic
    assert "$ORIGIN" in dynamic
    assert str(pathlib.Path(PROBE_ROOT).parent) not in dynamic


def test_cpp_logging_reaches_python_logging(caplog):
    from plexora_probe.core import probe_user

    with caplog.at_level(logging.WARNING, logger="plexora.probe"):
        probe_user.log_warning("100% done")
    assert [(r.name, r.getMessage()) for r in caplog.records] == [("plexora.probe", "100% done")]


def test_the_package_imports():
    import orvane_ext_plexora
    from orvane_ext_plexora import core, ui, hotkeys, customNodes, config  # noqa: F401

    assert sys.version_info[:2] == (3, 11)
