"""A run under way when the interpreter exits ends before the interpreter does."""
import subprocess
import sys

SCRIPT = """
import threading, time
from orvane_ext_plexora.core import background_loader

entered = threading.Event()

def slow():
    entered.set()
    time.sleep(0.3)
    print("slow done", flush=True)
    return []

loader = background_loader.BackgroundLoader()
loader.load_nodes_async([slow, slow])
entered.wait(5)
"""


def test_exit_waits_for_the_current_loader_and_starts_no_other():
    result = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == ["slow done"]
