"""A value set through the window's face (the Properties panel's path), undone and redone, has the
effect the same value typed into the node's own widget has: what downstream nodes receive, the
ports, the status badge and AutoRun. The cases run one after another in one host program, each on
an emptied canvas; a failing case is reported by name and the others still run."""

import textwrap

# Shared by every case: `settle` lets the event loop run (timers included) until a condition
# holds; `has_output` tells whether a node has an output port; `edit` sets a value and checks it,
# then undoes and redoes the edit and checks again; `add_row` gives a keyword node a row.
PRELUDE = textwrap.dedent('''
    import os, time

    _shot = os.path.join(os.environ["HOME"], "settle.png")

    def settle(until=lambda: False, seconds=0.3):
        deadline = time.monotonic() + seconds
        plexora.grab(_shot)
        while not until() and time.monotonic() < deadline:
            plexora.grab(_shot)
        return until()

    def has_output(node, port):
        try:
            plexora.output_value(node, port)
            return True
        except ValueError:
            return False

    def edit(node, name, value, after, before):
        """Sets `name`, checks `after()`; undo checks `before()`; redo checks `after()` again."""
        previous = plexora.node_property(node, name)
        plexora.set_node_property(node, name, value)
        after()
        plexora.undo()
        assert plexora.node_property(node, name) == previous, (name, plexora.node_property(node, name))
        before()
        plexora.redo()
        after()

    def add_row(kwargs):
        plexora.press_button(kwargs, "Add")
        return kwargs
''')

CASES = {
    "variable": '''
        var = plexora.add_node("basic.variable.VAR", 0, 0)
        unpack = plexora.add_node("basic.unpack.Unpack", 300, 0)
        plexora.connect(var, "out", unpack, "in")

        def after():
            assert plexora.output_value(var, "out") == [10, 20, 30]
            assert plexora.output_value(unpack, "out_1") == 20
        def before():
            assert plexora.output_value(var, "out") is None
            assert plexora.output_value(unpack, "out_1") is None
        edit(var, "var_value", "[10, 20, 30]", after, before)

        # A node connected afterwards takes the value, too.
        late = plexora.add_node("basic.unpack.Unpack", 300, 200)
        plexora.connect(var, "out", late, "in")
        assert plexora.output_value(late, "out_2") == 30
    ''',
    "pasted variable": '''
        var = plexora.add_node("basic.variable.VAR", 0, 0)
        plexora.set_node_property(var, "var_value", "[7, 8]")
        plexora.run_command("copy_nodes")
        plexora.run_command("paste_nodes")
        pasted = next(node for node in plexora.node_ids() if node != var)
        # The pasted node's stored text arrives as a change: it holds and sends its value.
        assert plexora.output_value(pasted, "out") == [7, 8], plexora.output_value(pasted, "out")
        unpack = plexora.add_node("basic.unpack.Unpack", 300, 0)
        plexora.connect(pasted, "out", unpack, "in")
        assert plexora.output_value(unpack, "out_1") == 8
    ''',
    "unpack indices": '''
        var = plexora.add_node("basic.variable.VAR", 0, 0)
        unpack = plexora.add_node("basic.unpack.Unpack", 300, 0)
        plexora.set_node_property(var, "var_value", "('a', 'b', 'c')")
        plexora.connect(var, "out", unpack, "in")

        def after():
            assert [has_output(unpack, p) for p in ("out_0", "out_1", "out_-1")] == [True, False, True]
            assert plexora.output_value(unpack, "out_-1") == "c"
        def before():
            assert [has_output(unpack, p) for p in ("out_0", "out_1", "out_2", "out_-1")] == [True, True, True, False]
            assert plexora.output_value(unpack, "out_1") == "b"
        edit(unpack, "indices", "0, -1", after, before)
    ''',
    "integer slider": '''
        slider = plexora.add_node("basic.intslider.IntSlider", 0, 0)
        kwargs = add_row(plexora.add_node("basic.kwargs.Kwargs", 300, 0))
        plexora.connect(slider, "value", kwargs, "arg_1")

        def received(value):
            def check():
                assert plexora.output_value(slider, "value") == value
                assert plexora.output_value(kwargs, "out") == {"key1": value}
                assert plexora.node_property(slider, "current_value") == str(value)
            return check
        edit(slider, "current_value", "42", received(42), received(0))
        # A shorter range takes the handle (and the value) to its end; undo brings the value back.
        edit(slider, "end", "10", received(10), received(42))
        # A larger step keeps the handle on the last step of the range.
        edit(slider, "step", "4", received(8), received(10))
        # A typed value snaps to the step grid.
        edit(slider, "current_value", "5", received(4), received(8))
    ''',
    "float slider": '''
        slider = plexora.add_node("basic.floatslider.FloatSlider", 0, 0)
        kwargs = add_row(plexora.add_node("basic.kwargs.Kwargs", 300, 0))
        plexora.connect(slider, "value", kwargs, "arg_1")

        def received(value):
            def check():
                assert abs(plexora.output_value(slider, "value") - value) < 1e-9
                assert abs(plexora.output_value(kwargs, "out")["key1"] - value) < 1e-9
            return check
        plexora.set_node_property(slider, "current_value", "0.1")
        edit(slider, "current_value", "0.7", received(0.7), received(0.1))
        edit(slider, "end", "0.5", received(0.5), received(0.7))
    ''',
    "path nodes": '''
        kinds = ("OpenFileDialog", "OpenFolderDialog", "SaveFileDialog", "SaveFolderDialog")
        for index, kind in enumerate(kinds):
            picker = plexora.add_node(next(t for t in plexora.node_types() if t.endswith("." + kind)), 0, 200 * index)
            kwargs = add_row(plexora.add_node("basic.kwargs.Kwargs", 300, 200 * index))
            plexora.connect(picker, "path", kwargs, "arg_1")

            def received(path):
                def check():
                    assert plexora.output_value(picker, "path") == path, (kind, plexora.output_value(picker, "path"))
                    assert plexora.output_value(kwargs, "out") == {"key1": path}, kind
                return check
            edit(picker, "selected_path", "/data/in.png", received("/data/in.png"), received(""))
    ''',
    "if/else statements": '''
        var = plexora.add_node("basic.variable.VAR", 0, 0)
        plexora.set_node_property(var, "var_value", "5")
        branch = plexora.add_node("basic.ifelse.IfElse", 300, 0)
        plexora.connect(var, "out", branch, "x")
        plexora.press_button(branch, "AutoRun")

        def routed(first):
            def check():
                assert plexora.output_value(branch, "branch 0") is first
                assert plexora.output_value(branch, "branch 1") is (not first)
            return check
        routed(True)()
        edit(branch, "statement_1", "x > 10", routed(False), routed(True))
    ''',
    "keyword rows": '''
        import json
        kwargs = add_row(plexora.add_node("basic.kwargs.Kwargs", 0, 0))

        def built(mapping):
            def check():
                assert plexora.output_value(kwargs, "out") == mapping
                rows = json.loads(plexora.node_property(kwargs, "kwargs_entries"))
                assert {row["key"]: row["value"] for row in rows} == {k: repr(v) if not isinstance(v, str) else v
                                                                       for k, v in mapping.items()}, rows
            return check
        edit(kwargs, "arg_1", "alpha=3", built({"alpha": 3}), built({"key1": "value1"}))
        # The saved rows themselves: two rows, and back to one.
        rows = '[{"key": "alpha", "value": "3"}, {"key": "beta", "value": "[1]"}]'
        edit(kwargs, "kwargs_entries", rows, built({"alpha": 3, "beta": [1]}), built({"alpha": 3}))
    ''',
    "save to workspace": '''
        save = plexora.add_node("basic.workspace.SaveToWorkspace", 0, 0)
        workspace = plexora.app_context.get_component("workspace_manager")
        plexora.set_node_property(save, "var_input", "hello")
        plexora.press_button(save, "AutoRun")

        def saved_as(name):
            def check():
                assert workspace.get_workspace_data().get(name) == "hello", workspace.get_workspace_data()
            return check
        edit(save, "name_input", "greeting", saved_as("greeting"), saved_as("data"))
    ''',
    "image display": '''
        var = plexora.add_node("basic.variable.VAR", 0, 0)
        plexora.set_node_property(var, "var_value", "[[0, 128], [255, 64]]")
        display = plexora.add_node("basic.imagedisplay.ImageDisplay", 300, 0)
        assert plexora.node_property(display, "image_info") == "No image"
        plexora.connect(var, "out", display, "in")
        plexora.press_button(display, "Refresh")
        assert "2" in plexora.node_property(display, "image_info"), plexora.node_property(display, "image_info")
    ''',
    "function node": '''
        from orvane_ext_plexora.core.library_binder import LibraryBinder

        binder = LibraryBinder("numpy", "numpy.functions", ["^add$", "^multiply$"], [], 10, None)
        types = plexora.register_node_classes(binder.get_node_classes())
        add = plexora.add_node(next(t for t in types if ".add." in t), 0, 0)
        multiply = plexora.add_node(next(t for t in types if ".multiply." in t), 360, 0)
        plexora.set_node_property(add, "x1", "20")
        plexora.set_node_property(add, "x2", "1")
        plexora.set_node_property(multiply, "x2", "2")
        plexora.connect(add, "result", multiply, "x1")
        plexora.press_button(add, "Run")
        plexora.press_button(multiply, "Run")
        assert plexora.node_status(add) == "valid", plexora.node_message(add)
        plexora.set_autorun(add, True)
        plexora.set_autorun(multiply, True)

        def ran(total):
            def check():
                # Stale at once: the result on show was made from other parameters ...
                assert plexora.node_status(add) == "stale"
                # ... and AutoRun runs it again after its debounce, the downstream node with it.
                assert settle(lambda: plexora.node_status(multiply) == "valid"
                              and int(plexora.output_value(multiply, "result")) == 2 * total, seconds=10), \\
                    (plexora.node_status(add), plexora.output_value(add, "result"))
                assert int(plexora.output_value(add, "result")) == total
            return check
        edit(add, "x1", "30", ran(31), ran(21))
    ''',
    "an unknown button": '''
        kwargs = plexora.add_node("basic.kwargs.Kwargs", 0, 0)
        try:
            plexora.press_button(kwargs, "Launch")
        except ValueError as error:
            assert "'Launch'" in str(error) and "Add" in str(error), error
        else:
            raise AssertionError("no error raised")
    ''',
}


RUNNER = textwrap.dedent('''
    import traceback

    failures = []
    for name, body in CASES.items():
        for node in plexora.node_ids():
            if node in plexora.node_ids():  # an if/else node takes its end node along
                plexora.delete_node(node)
        try:
            exec(body, dict(globals()))
        except Exception:
            failures.append(name + ":\\n" + traceback.format_exc())
    assert not failures, "\\n".join(failures)
''')


def test_values_set_through_the_face_act_as_edits_in_the_widget(run_host):
    cases = {name: textwrap.dedent(body) for name, body in CASES.items()}
    result = run_host(PRELUDE + "CASES = " + repr(cases) + "\n" + RUNNER)
    assert result.returncode == 0, result.stderr[-6000:]
