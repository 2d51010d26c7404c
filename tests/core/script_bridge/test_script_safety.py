"""A session file is outside input: nothing in it may add code to the generated script.

Each case puts a payload into one place of a session (names, values, labels, paths, keys, types,
ports). The script must still compile, and running it must not run the payload, which would
create the marker file.
"""
import json
import pathlib

import pytest

MARK = "pwned_marker"
PAYLOAD = f"open('{MARK}','w')"


def var(name="v", value="1"):
    return {"type_": "basic.variable.VAR", "name": name, "custom": {"var_value": value}}


def fn(name="f", type_="numpy.functions.abs.numpy_functions_absNode", **custom):
    return {"type_": type_, "name": name, "custom": {"info": "Function: abs(x, /)", **custom}}


def session(*pairs, links=()):
    return {"nodes": dict(pairs), "connections": [{"out": list(o), "in": list(i)} for o, i in links]}


CASES = {
    "variable name with a line feed": session(("a", var(name="a\n" + PAYLOAD))),
    "variable name with a paragraph separator": session(("a", var(name="a\u2028" + PAYLOAD))),
    "function name and type with line breaks": session(
        ("f", fn(name="f\r" + PAYLOAD, type_="numpy.functions.abs.numpy_functions_absNode\x0b" + PAYLOAD))),
    "unsupported node name": session(("u", {"type_": "weird", "name": "u\n" + PAYLOAD, "input_ports": 5})),
    "variable value on two lines": session(("a", var(value="[1]\n" + PAYLOAD))),
    "variable value in parentheses": session(("a", var(value="(" + PAYLOAD + ")"))),
    "variable value in brackets": session(("a", var(value="[" + PAYLOAD + "]"))),
    "variable value with a comment": session(("a", var(value="[1] # " + PAYLOAD))),
    "widget value in parentheses": session(("f", fn(x="(" + PAYLOAD + ")"))),
    "widget value in quotes": session(("f", fn(x="'x' if " + PAYLOAD + " else 'y'"))),
    "print label closing the string": session(
        ("v", var()), ("p", {"type_": "basic.print.Print", "name": "P", "custom": {"label": "'); " + PAYLOAD + "; print('"}}),
        links=[(("v", "out"), ("p", "in"))]),
    "print label with a format field": session(
        ("v", var()), ("p", {"type_": "basic.print.Print", "name": "P", "custom": {"label": "{" + PAYLOAD + "}"}}),
        links=[(("v", "out"), ("p", "in"))]),
    "print label with a line feed": session(
        ("p", {"type_": "basic.print.Print", "name": "P", "custom": {"label": "a'\n" + PAYLOAD + "\n#"}})),
    "image title with quote and line feed": session(
        ("d", {"type_": "basic.imagedisplay.ImageDisplay", "name": "a\\'\n" + PAYLOAD + "\n#"})),
    "dialog path": session(
        ("d", {"type_": "dialog.OpenFileDialog", "name": "Open File Dialog", "custom": {"selected_path": "x'\n" + PAYLOAD}})),
    "call path from the type": session(("f", fn(type_="cv2.functions." + PAYLOAD.replace("'", "") + ".xNode"))),
    "custom function name from the info text": session(
        ("f", {"type_": "custom.nodes.m.CustomNode_m_None_f", "name": "f",
               "custom": {"info": "Custom Function: f;" + PAYLOAD}})),
    "keyword name from a property key": session(
        ("f", {"type_": "numpy.functions.abs.numpy_functions_absNode", "name": "f", "custom": {"x=" + PAYLOAD + ",y": "1"}})),
    "keyword name from a kwarg port": session(
        ("f", fn(**{"kwarg_a=" + PAYLOAD + ",b": "1"}))),
    "kwargs key": session(("k", {"type_": "basic.kwargs.Kwargs", "name": "K", "custom": {
        "kwargs_entries": json.dumps([{"key": "k': " + PAYLOAD + ", 'z", "value": "1"}])}})),
    "kwargs value with a comment": session(("k", {"type_": "basic.kwargs.Kwargs", "name": "K", "custom": {
        "kwargs_entries": json.dumps([{"key": "k", "value": "1 # " + PAYLOAD}])}})),
    "kwargs value in parentheses": session(("k", {"type_": "basic.kwargs.Kwargs", "name": "K", "custom": {
        "kwargs_entries": json.dumps([{"key": "k", "value": "(" + PAYLOAD + ")"}])}})),
    "loop bounds": session(("l", {"type_": "basic.forloop.ForLoop", "name": "L", "custom": {
        "input_start": "", "input_end": PAYLOAD, "input_step": "none"}})),
    "unpack indices": session(("v", var(value="[1, 2]")), ("u", {"type_": "basic.unpack.Unpack", "name": "U",
                                                             "custom": {"indices": "0," + PAYLOAD}}),
                              links=[(("v", "out"), ("u", "in"))]),
    "source port name": session(("f", fn()), ("p", {"type_": "basic.print.Print", "name": "P"}),
                                links=[(("f", "x); " + PAYLOAD + " #"), ("p", "in"))]),
    "enum module from a type": session(("f", fn(type_="pil.a(" + PAYLOAD.replace("'", "") + ").b.fooNode", x="BORDER"))),
    "condition with line breaks": session(("v", var()), ("i", {"type_": "basic.ifelse.IfElse", "name": "I", "custom": {
        "statement_1": "x\n" + PAYLOAD}}), links=[(("v", "out"), ("i", "x"))]),
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_payload_never_runs(convert, run_script, case):
    code, _ = convert(CASES[case])
    marker = pathlib.Path(MARK)
    try:
        run_script(code, workspace={})
    except Exception:
        pass  # a value may fail at run time; what matters is that the payload did not run
    assert not marker.exists(), code


@pytest.mark.parametrize("case", sorted(set(CASES) - {"condition with line breaks"}))
def test_script_still_compiles(convert, case):
    code, _ = convert(CASES[case])
    compile(code, "<generated>", "exec")


def test_condition_stays_on_its_if_line(convert):
    code, _ = convert(CASES["condition with line breaks"])
    lines = [line for line in code.split("\n") if PAYLOAD in line]
    assert lines == [f"    if v {PAYLOAD}:"]


def test_loop_bounds_never_become_code(convert):
    code, _ = convert(CASES["loop bounds"])
    assert f"    for iterate_item in range(0, {PAYLOAD!r}, 1):" in code.split("\n")


def test_comments_stay_on_one_line(convert):
    code, _ = convert(CASES["variable name with a line feed"])
    assert f"    # Variable: a {PAYLOAD}" in code.split("\n")


def test_print_label_is_escaped_text(convert, run_script):
    code, _ = convert(CASES["print label with a format field"])
    printed, _ = run_script(code)
    assert printed == "{" + PAYLOAD + "}: 1\n"


def test_image_title_is_the_name(convert, run_script, shown):
    code, _ = convert(CASES["image title with quote and line feed"])
    printed, _ = run_script(code)
    assert printed == "Warning: No image data to display in a\\'\n" + PAYLOAD + "\n#\n"


@pytest.mark.parametrize("name", ["workspace", "_plx_stop_requested", "__builtins__", "two words", "main"])
def test_workspace_name_cannot_replace_console_names(convert, run_script, name):
    code, _ = convert(session(("v", var(value="7")), ("s", {"type_": "basic.workspace.SaveToWorkspace",
                                                            "name": "S", "custom": {"name_input": name}}),
                              links=[(("v", "out"), ("s", "var"))]))
    workspace = {}
    _, namespace = run_script(code, workspace=workspace)
    assert namespace["workspace"] is workspace and workspace == {"data": 7}
