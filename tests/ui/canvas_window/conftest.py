"""Running a script in the host program, as a user would: `orvane --run FILE --quit`."""

import os
import pathlib
import subprocess

import pytest

ORVANE = pathlib.Path(os.environ["PLEXORA_PYTHON_DIR"]).parent / "bin" / "orvane"


@pytest.fixture
def run_host(tmp_path):
    """Runs a script's text in the host with HOME in the test's folder; returns the finished process."""
    def run(script, **extra_env):
        path = tmp_path / "script.py"
        path.write_text(script)
        env = dict(os.environ, HOME=str(tmp_path), **extra_env)
        return subprocess.run([str(ORVANE), "--run", str(path), "--quit"], env=env, capture_output=True,
                              text=True, timeout=240)
    return run
