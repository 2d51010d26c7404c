"""The host program's command line: `orvane --help` explains the options and starts nothing."""

import os
import subprocess

from conftest import ORVANE


def test_help_prints_the_usage_and_exits_zero(tmp_path):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    for flag in ("--help", "-h"):
        result = subprocess.run([str(ORVANE), flag], env=dict(env, HOME=str(tmp_path)), capture_output=True,
                                text=True, timeout=60)
        assert result.returncode == 0, result.stderr
        assert result.stdout.startswith("Usage: orvane [--run FILE [--quit]]")
        for option in ("--run FILE", "--quit", "--help"):
            assert option in result.stdout
        assert not (tmp_path / ".orvane").exists(), "no program started (it would make its environment)"
