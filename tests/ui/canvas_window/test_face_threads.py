"""The window's face called from a Python thread: each call is carried out on the GUI thread while
that thread lets events through, and raises RuntimeError within a second, saying why, while the
GUI thread waits for the calling thread (a console script that starts a thread and joins it).
Nothing hangs and nothing aborts the program."""

SCRIPT = '''
import os, threading, time
from PySide6.QtWidgets import QApplication  # the host's stand-in: lets the event loop run

for i in range(300):
    plexora.add_node("basic.print.Print", i % 20 * 340, i // 20 * 220)
path = os.path.join(os.environ["HOME"], "threads.json")
plexora.save_session(path)

CALLS = {
    "load_session": lambda: plexora.load_session(path),
    "add_node": lambda: plexora.add_node("basic.print.Print", 0, 0),
    "widgets_not_shown": plexora.widgets_not_shown,
    "explorer_rows": plexora.explorer_rows,
}

def calls_from_a_thread(results):
    for name, call in CALLS.items():
        start = time.monotonic()
        try:
            call()
            outcome = "returned"
        except RuntimeError as error:
            outcome = "raised: " + str(error)
        results[name] = (outcome, time.monotonic() - start)

# The GUI thread waits for the thread: every call raises, within a second.
joined = {}
helper = threading.Thread(target=calls_from_a_thread, args=(joined,))
helper.start()
helper.join(30)
assert not helper.is_alive(), "a call from a thread hung while the GUI thread waited for it"
for name, (outcome, took) in joined.items():
    assert outcome.startswith("raised: the GUI thread did not take the call"), (name, outcome)
    assert took < 1.0, (name, took)
assert len(plexora.node_ids()) == 300, "a refused call was carried out"

# The GUI thread lets events through meanwhile: every call is carried out there.
served = {}
helper = threading.Thread(target=calls_from_a_thread, args=(served,))
helper.start()
deadline = time.monotonic() + 60
while helper.is_alive() and time.monotonic() < deadline:
    QApplication.processEvents()
    time.sleep(0.005)
assert not helper.is_alive(), "a call from a thread hung while the GUI thread let events through"
for name, (outcome, took) in served.items():
    assert outcome == "returned", (name, outcome)
assert len(plexora.node_ids()) == 301, len(plexora.node_ids())
'''


def test_face_calls_from_a_thread_are_carried_out_or_refused_at_once(run_host):
    result = run_host(SCRIPT)
    assert result.returncode == 0, result.stderr
