"""A function node taken out of the graph while its own run is on the stack: its function lets events
through (QApplication.processEvents(), as long user code does), and meanwhile a Python thread
replaces the graph by loading a session, deletes the node, or undoes the node's creation and adds
another node (which drops the undone creation for good). The program does not crash when the
function returns, the run's result is dropped, the graph is the one the thread left, and a node
run afterwards works."""

import pytest

SCRIPT = '''
import os, sys, threading, time, types
from PySide6.QtWidgets import QApplication  # the host's stand-in: lets the event loop run

pumping = types.ModuleType("pumping_nodes")
exec("""
import time
from PySide6.QtWidgets import QApplication
state = {"running": False, "stop": False}
def pump_events(value: float = 1.0) -> float:
    state["running"] = True
    end = time.monotonic() + 60
    while not state["stop"] and time.monotonic() < end:
        QApplication.processEvents()
        time.sleep(0.002)
    state["running"] = False
    return value * 2
""", pumping.__dict__)
sys.modules["pumping_nodes"] = pumping
from orvane_ext_plexora.core.library_binder import LibraryBinder
node_type = plexora.register_node_classes(
    LibraryBinder("pumping_nodes", "pumping_nodes.functions", ["^pump_events$"], [], 10, None).get_node_classes())[0]
state = pumping.state

# The session the load brings in: one Print node.
plexora.add_node("basic.print.Print", 0, 0)
session = os.path.join(os.environ["HOME"], "replacement.json")
plexora.save_session(session)
loaded_ids = plexora.node_ids()

def remove_by_load(node_id):
    plexora.load_session(session)

def remove_by_delete(node_id):
    plexora.delete_node(node_id)

def remove_by_undoing_creation(node_id):
    plexora.undo()
    # A new step drops the undone creation, and the node with it.
    plexora.add_node("basic.print.Print", 400, 0)

CASE = os.environ["REMOVED_BY"]
remove = {"load": remove_by_load, "delete": remove_by_delete, "undo_creation": remove_by_undoing_creation}[CASE]

state["stop"] = False
node_id = plexora.add_node(node_type, 300, 300)
before = set(plexora.node_ids())

def during_the_run():
    deadline = time.monotonic() + 30
    while not state["running"] and time.monotonic() < deadline:
        time.sleep(0.005)
    assert state["running"], "the run did not start"
    remove(node_id)
    state["stop"] = True

helper = threading.Thread(target=during_the_run)
helper.start()
plexora.run_node(node_id)
helper.join(30)
assert not helper.is_alive()
assert state["stop"], "the thread's removal did not happen during the run"
# The node is destroyed in a later turn of the event loop.
for _ in range(20):
    QApplication.processEvents()

ids = plexora.node_ids()
assert node_id not in ids, ids
if CASE == "load":
    assert ids == loaded_ids, (ids, loaded_ids)
elif CASE == "delete":
    assert set(ids) == before - {node_id}, ids
    # Back by undo: the result of the run that went on while it was out of the graph was dropped.
    plexora.undo()
    assert node_id in plexora.node_ids()
    assert plexora.output_value(node_id, "result") is None
    assert plexora.node_status(node_id) != "valid"
else:
    assert len(ids) == len(before), ids

# A node run afterwards works.
state["stop"] = True
after = plexora.add_node(node_type, 600, 300)
plexora.set_node_property(after, "value", "21")
plexora.run_node(after)
assert plexora.output_value(after, "result") == 42.0, plexora.output_value(after, "result")
assert plexora.node_status(after) == "valid"
with open(os.path.join(os.environ["HOME"], "finished"), "w") as witness:
    witness.write(CASE)
'''


@pytest.mark.parametrize("removed_by", ["load", "delete", "undo_creation"])
def test_a_node_removed_during_its_own_run_drops_the_result(run_host, tmp_path, removed_by):
    result = run_host(SCRIPT, REMOVED_BY=removed_by)
    assert result.returncode == 0, (result.returncode, result.stderr[-4000:])
    assert (tmp_path / "finished").read_text() == removed_by
