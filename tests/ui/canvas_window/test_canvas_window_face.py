"""The editor window driven from the host's console: `orvane --run FILE --quit` builds a graph of
real numpy function nodes, runs it, checks values and saves a screenshot."""

import textwrap

GRAPH_SCRIPT = textwrap.dedent('''
    import os
    from orvane_ext_plexora.core.library_binder import LibraryBinder

    binder = LibraryBinder("numpy", "numpy.functions", ["^add$", "^multiply$"], [], 10, None)
    types = plexora.register_node_classes(binder.get_node_classes())
    add_type = next(t for t in types if ".add." in t)
    multiply_type = next(t for t in types if ".multiply." in t)
    assert add_type in plexora.node_types()

    add = plexora.add_node(add_type, 0, 0)
    multiply = plexora.add_node(multiply_type, 360, 0)
    plexora.set_node_property(add, "x1", "20")
    plexora.set_node_property(add, "x2", "1")
    plexora.set_node_property(multiply, "x2", "2")
    plexora.connect(add, "result", multiply, "x1")
    assert plexora.node_status(add) == "stale"
    plexora.run_node(add)
    plexora.run_node(multiply)
    assert plexora.node_status(add) == "valid", plexora.node_message(add)
    assert int(plexora.output_value(add, "result")) == 21
    assert int(plexora.output_value(multiply, "result")) == 42

    for call, error in ((lambda: plexora.node_status("nope"), KeyError),
                        (lambda: plexora.add_node("no.such.Type"), ValueError),
                        (lambda: plexora.connect(add, "missing", multiply, "x1"), ValueError)):
        try:
            call()
        except error:
            pass
        else:
            raise AssertionError("no error raised")

    plexora.show_code(True)
    code = plexora.generated_code()
    assert "numpy.add" in code and "numpy.multiply" in code, code
    plexora.auto_layout()
    session = os.path.join(os.environ["HOME"], "graph.json")
    plexora.save_session(session)
    plexora.delete_node(multiply)
    assert plexora.node_ids() == [add]
    plexora.load_session(session)
    assert sorted(plexora.node_ids()) == sorted([add, multiply])
    plexora.grab(os.environ["PLEXORA_SHOT"])
''')


def test_a_script_builds_runs_and_pictures_a_graph_of_numpy_nodes(tmp_path, run_host):
    shot = tmp_path / "window.png"
    result = run_host(GRAPH_SCRIPT, PLEXORA_SHOT=str(shot))
    assert result.returncode == 0, result.stderr
    assert shot.stat().st_size > 10_000


def test_a_failing_script_ends_the_host_with_status_one(run_host):
    result = run_host("assert plexora.node_ids() == ['x'], 'graph not empty'\n")
    assert result.returncode == 1
    assert "graph not empty" in result.stderr


def test_the_window_reports_loading_done_before_the_script_runs(run_host):
    script = "assert not plexora._is_async_loading\nassert plexora.extension_root.endswith('orvane_ext_plexora')\n"
    assert run_host(script).returncode == 0
