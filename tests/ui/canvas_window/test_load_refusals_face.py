"""A script's thread that calls the window's face while a large graph loads: a call that would
reach the half-built graph is refused with RuntimeError, and a question about what the window shows
waits for the end of the load. Whichever thread has the Python lock first, the thread's call meets
the load: it is handed to the GUI thread, which takes it only as the load starts (or at once
refuses it, when the load is under way)."""

SCRIPT = '''
import os, threading, time
from PySide6.QtWidgets import QApplication  # the host's stand-in: lets the event loop run

kinds = ["basic.print.Print", "basic.unpack.Unpack", "basic.intslider.IntSlider", "basic.kwargs.Kwargs"]
for i in range(2000):
    plexora.add_node(kinds[i % len(kinds)], i % 40 * 340, i // 40 * 220)
path = os.path.join(os.environ["HOME"], "large.json")
plexora.save_session(path)

started, ended = threading.Event(), threading.Event()
seen = {}

def meanwhile():
    started.wait()
    try:
        plexora.add_node("basic.print.Print", 0, 0)
        seen["add_node"] = "added"
    except RuntimeError as error:
        seen["add_node"] = str(error)
    seen["refused during the load"] = not ended.is_set()
    for attempt in range(20):
        try:
            seen["widgets_not_shown"] = plexora.widgets_not_shown()
            break
        except RuntimeError as error:
            # The GUI thread may be busy in one long task right after the load (a loaded
            # machine): the face says so and the question is asked again, as its text advises.
            assert "the GUI thread did not take the call" in str(error), error
    seen["answered after the load"] = ended.is_set()

helper = threading.Thread(target=meanwhile)
helper.start()
started.set()
plexora.load_session(path)
ended.set()
while helper.is_alive():
    QApplication.processEvents()
    time.sleep(0.01)
assert seen["add_node"] == ("the graph is busy with long work (a load, a paste, a deletion, an undo); "
                             "try again when it has ended"), seen
assert seen["refused during the load"], seen
assert seen["answered after the load"], seen
assert seen["widgets_not_shown"] == [], seen
assert len(plexora.node_ids()) == 2000, len(plexora.node_ids())
plexora.add_node("basic.print.Print", 0, 0)  # and edits go on once it has ended
'''


def test_a_call_that_reaches_the_graph_during_a_load_is_refused_and_a_question_waits(run_host):
    result = run_host(SCRIPT)
    assert result.returncode == 0, result.stderr
