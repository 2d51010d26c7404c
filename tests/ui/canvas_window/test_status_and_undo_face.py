"""What a user reads and undoes in the running window (`orvane --run FILE --quit`): the status bar
gives the node count after a registration and the zoom as a percentage; Undo and Redo step through
the user's edits, never through display refreshes; an image read that yields nothing fails at the
reading node, naming the path, and the next node's message says its error once."""

import textwrap

STATUS_SCRIPT = textwrap.dedent('''
    from orvane_ext_plexora.core.library_binder import LibraryBinder

    def status():
        return plexora.status_message()

    before = len(plexora.node_list)
    binder = LibraryBinder("numpy", "numpy.functions", ["^add$", "^multiply$", "^subtract$"], [], 10, None)
    plexora.register_node_classes(binder.get_node_classes())
    assert len(plexora.node_list) == before + 3
    # The whole node list counts, the if/else merge class that the explorer never lists included.
    assert any(type_.endswith(".IfElseMerge") for type_ in plexora.node_list), plexora.node_list
    assert status().endswith("Ready - %d nodes available" % (before + 3)), status()

    for command, shown in (("zoom_in", "Zoom level: 110%"), ("reset_zoom", "Zoom reset to default"),
                           ("zoom_out", "Zoom level: 80%"), ("zoom_out", "Zoom level: 60%")):
        plexora.run_command(command)
        assert status() == shown, (command, status())
''')

UNDO_SCRIPT = textwrap.dedent('''
    import os
    import cv2
    import numpy as np
    from orvane_ext_plexora.core.library_binder import LibraryBinder

    def status():
        return plexora.status_message()

    plexora.run_command("undo")
    assert status() == "Nothing to undo", status()
    node = plexora.add_node("basic.print.Print", 0, 0)
    plexora.run_command("undo")
    assert plexora.node_ids() == [] and status().startswith("Undone: "), status()
    plexora.run_command("redo")
    assert plexora.node_ids() == [node] and status().startswith("Redone: "), status()
    plexora.run_command("redo")
    assert status() == "Nothing to redo", status()
    plexora.delete_node(node)

    # A run refreshes the display fields of the nodes downstream; undo still takes back the edit.
    types = plexora.register_node_classes(
        LibraryBinder("cv2", "cv2.functions", ["^imread$", "^GaussianBlur$"], [], 10, None).get_node_classes())
    imread = next(t for t in types if t.startswith("cv2.functions.imread."))
    blur_type = next(t for t in types if t.startswith("cv2.functions.GaussianBlur."))
    picture = os.path.join(os.environ["HOME"], "cells.png")
    cv2.imwrite(picture, np.full((8, 6), 200, np.uint8))
    read = plexora.add_node(imread, 0, 0)
    show = plexora.add_node("basic.imagedisplay.ImageDisplay", 400, 0)
    printed = plexora.add_node("basic.print.Print", 400, 300)
    plexora.connect(read, "result", show, "in")
    plexora.connect(read, "result", printed, "in")
    plexora.set_node_property(read, "filename", picture)
    plexora.run_node(read)
    assert plexora.node_status(read) == "valid", plexora.node_message(read)
    assert " 6\u00d78 uint8" in plexora.node_property(show, "image_info"), plexora.node_property(show, "image_info")
    assert "shape=(8, 6" in plexora.node_property(printed, "display")
    plexora.run_command("undo")
    assert status() == 'Undone: Property "filename"', status()
    plexora.run_command("redo")

    # A value arriving at a For Loop's or a slider's range field shows there without an undo step:
    # undo takes back the edit that sent it.
    source = plexora.add_node("basic.variable.VAR", 0, 900)
    loop = plexora.add_node("basic.forloop.ForLoop", 400, 900)
    slider = plexora.add_node("basic.intslider.IntSlider", 400, 1200)
    plexora.set_node_property(source, "var_value", "7")
    for target, port, field in ((loop, "end", "input_end"), (slider, "end", "end")):
        plexora.connect(source, "out", target, port)
        assert plexora.node_property(target, field) == "7", (field, plexora.node_property(target, field))
        plexora.run_command("undo")
        assert status() == "Undone: Connect Ports", status()
        plexora.run_command("redo")
    plexora.set_node_property(source, "var_value", "8")
    plexora.run_command("undo")
    assert status() == 'Undone: Property "var_value"', status()
    assert plexora.node_property(loop, "input_end") == "7" and plexora.node_property(slider, "end") == "7"

    # Nothing to read: the reading node fails and names the path; the next node says why once.
    missing = os.path.join(os.environ["HOME"], "missing.png")
    unread = plexora.add_node(imread, 0, 600)
    blur = plexora.add_node(blur_type, 400, 600)
    plexora.connect(unread, "result", blur, "src")
    plexora.set_node_property(unread, "filename", missing)
    plexora.run_node(unread)
    assert plexora.node_status(unread) == "error"
    assert plexora.node_message(unread).startswith("FileNotFoundError: No image file at '%s'" % missing), \\
        plexora.node_message(unread)
    plexora.run_node(blur)
    assert plexora.node_status(blur) == "error"
    assert plexora.node_message(blur).count("Missing required input(s): src") == 1, plexora.node_message(blur)
    plexora.grab(os.environ["PLEXORA_SHOT"])
''')


def test_the_status_bar_counts_every_registration_and_zooms_in_percent(run_host):
    result = run_host(STATUS_SCRIPT)
    assert result.returncode == 0, result.stderr


def test_undo_redo_and_a_read_that_yields_nothing(tmp_path, run_host):
    shot = tmp_path / "window.png"
    result = run_host(UNDO_SCRIPT, PLEXORA_SHOT=str(shot))
    assert result.returncode == 0, result.stderr
    assert shot.stat().st_size > 10_000
