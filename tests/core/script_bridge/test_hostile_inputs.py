"""Damaged and hostile sessions and scripts: each is refused with a clear error, or converted into
a script that compiles and calls no code-running builtin. Every case came out of fuzzing."""
import ast
import json

import pytest

ABS = "numpy.functions.abs.numpy_functions_absNode"


def var(name="v", value="1"):
    return {"type_": "basic.variable.VAR", "name": name, "custom": {"var_value": value}}


def fn(name="f", type_=ABS, info="Function: abs(x, /, *, where=True)", **custom):
    return {"type_": type_, "name": name, "custom": {"info": info, **custom}}


def session(*pairs, links=(), **extra):
    return {"nodes": dict(pairs), "connections": [{"out": list(o), "in": list(i)} for o, i in links], **extra}


def nested(depth):
    """`depth` lists, one inside the other, built without recursion."""
    value = 1
    for _ in range(depth):
        value = [value]
    return value


def calls(code):
    """The names of every function the script calls (last segment of dotted calls)."""
    names = []
    for node in ast.walk(ast.parse(code)):
        if isinstance(node, ast.Call):
            func = node.func
            names.append(func.id if isinstance(func, ast.Name) else getattr(func, "attr", None))
    return names


def script_to_session(bridge, tmp_path, script):
    source, target = tmp_path / "script.py", tmp_path / "session.json"
    source.write_text(script, encoding="utf-8")
    bridge.code_to_graph(str(source), str(target))
    return target


# --- refused with a clear error ---------------------------------------------------------------

REFUSED = {
    "list nested 35,000 deep under an ignored key": (
        session(("v", var()), ignored=nested(35000)), "levels deep"),
    "mapping nested 35,000 deep in a property": (
        session(("f", fn(x={"k": nested(35000)}))), "levels deep"),
    "lone surrogate in a node name": (
        session(("a", var(name="\ud800"))), "session['nodes']['a']['name']"),
    "lone surrogate in a mapping key": (
        session(("a", {"type_": "basic.variable.VAR", "custom": {"x\udfff": 1}})), "a key in session['nodes']['a']['custom']"),
    "parameter list nested deeper than a script can hold": (
        session(("f", fn(x=nested(150)))), "deeper than a script can hold"),
}


@pytest.mark.parametrize("case", sorted(REFUSED))
def test_damaged_session_is_refused_with_a_clear_value_error(convert, case):
    data, words = REFUSED[case]
    with pytest.raises(ValueError) as error:
        convert(data)
    assert words in str(error.value)


def test_values_nested_within_the_limit_convert(convert):
    code, _ = convert(session(("v", var()), ignored=nested(900)))
    compile(code, "<generated>", "exec")


def test_lone_surrogate_in_a_script_is_refused_naming_the_variable(bridge, tmp_path):
    with pytest.raises(ValueError, match="variable 'x'"):
        script_to_session(bridge, tmp_path, 'def main():\n    x = "\\ud800"\n')
    assert not (tmp_path / "session.json").exists()


# --- integers beyond the float range stay exact -----------------------------------------------

def test_huge_parameter_is_written_as_its_exact_decimal_text(convert):
    huge = 10 ** 400
    code, _ = convert(session(("f", fn(x=huge))))
    assert f"numpy.abs({huge})" in code and "-1.0" not in code


@pytest.mark.parametrize("value", [10 ** 400, -10 ** 400, 2 ** 64, -2 ** 63 - 1])
def test_huge_integers_anywhere_leave_no_error_behind(convert, value):
    reference, _ = convert(session(("v", var(value="3"))))
    convert({"nodes": {}, "x": value})
    code, _ = convert(session(("f", fn(x=[value]))))
    assert f"    f = numpy.abs([{value}])\n" in code
    again, _ = convert(session(("v", var(value="3"))))
    assert again == reference


# --- scripts that compile ---------------------------------------------------------------------

def test_positional_arguments_come_before_keywords(convert):
    code, _ = convert(session(("f", fn(where=False, arg_1=2))))
    compile(code, "<generated>", "exec")
    assert "f = numpy.abs(2, where=False)" in code


def test_keyword_expansions_come_after_positional_arguments(convert):
    kwargs = {"type_": "basic.kwargs.Kwargs", "name": "K", "custom": {"kwargs_entries": '[{"key": "k", "value": "1"}]'}}
    code, _ = convert(session(("k", kwargs), ("f", fn(arg_1=2)), links=[(("k", "out"), ("f", "**kwargs"))]))
    compile(code, "<generated>", "exec")
    assert "numpy.abs(2, **k)" in code


@pytest.mark.parametrize("text", ["a\x00b", "a\x1bb\x7f", "tab\there", "bell\a"])
def test_control_characters_in_names_and_types_are_escaped_in_comments(convert, text):
    code, _ = convert(session(("v", var(name=text)), ("f", fn(name=text, type_=ABS + text))))
    compile(code, "<generated>", "exec")
    assert "\x00" not in code and "# Variable: " + text.encode("unicode_escape").decode() in code


# --- names the script uses itself -------------------------------------------------------------

def test_a_variable_named_workspace_cannot_take_the_saved_value(convert, run_script):
    save = {"type_": "basic.workspace.SaveToWorkspace", "name": "S", "custom": {"name_input": "result"}}
    code, _ = convert(session(("w", var(name="workspace", value="1")), ("v", var(value="7")), ("s", save),
                              links=[(("v", "out"), ("s", "var"))]))
    workspace = {}
    run_script(code, workspace=workspace)
    assert workspace == {"result": 7}


@pytest.mark.parametrize("name", ["globals", "NameError", "Any"])
def test_a_variable_named_like_a_name_the_script_calls_keeps_it_working(convert, run_script, name):
    save = {"type_": "basic.workspace.SaveToWorkspace", "name": "S", "custom": {"name_input": "result"}}
    code, _ = convert(session(("g", var(name=name, value="1")), ("v", var(value="7")), ("s", save),
                              links=[(("v", "out"), ("s", "var"))]))
    _, namespace = run_script(code)
    assert namespace["result"] == 7


# --- no code-running builtin from a node's type or name ---------------------------------------

BUILTIN_CALLS = {
    "exec through builtins in the type": fn(type_="builtins.exec.runNode", arg_1="x = 1"),
    "eval as an unknown type": {"type_": "eval", "name": "eval", "custom": {"info": "Function: eval(source)", "arg_1": "6*7"}},
    "eval in full-width letters": {"type_": "ｅｖａｌ", "name": "ｅｖａｌ", "custom": {"info": "Function: ｅｖａｌ(s)", "arg_1": "6*7"}},
    "compile through __builtins__": fn(type_="__builtins__.compile.cNode", arg_1="1"),
    "__import__ from the information text": {"type_": "x", "name": "imp", "custom": {"info": "Function: __import__(name)", "arg_1": "os"}},
    "breakpoint as a custom function": {"type_": "custom.nodes.m.CustomNode_m_None_breakpoint", "name": "b",
                                        "custom": {"info": "Custom Function: breakpoint"}},
}


@pytest.mark.parametrize("case", sorted(BUILTIN_CALLS))
def test_code_running_builtins_become_a_comment_naming_the_node(convert, case):
    node = BUILTIN_CALLS[case]
    code, _ = convert(session(("n", node)))
    compile(code, "<generated>", "exec")
    assert not {"exec", "eval", "compile", "__import__", "breakpoint"} & set(calls(code)), code
    assert f"# Refused: node {node['name']} would call Python's " in code
    assert "= None" in code.split("# Refused:")[1]


def test_if_else_conditions_stay_user_expressions(convert):
    code, _ = convert(session(("v", var()), ("i", {"type_": "basic.ifelse.IfElse", "name": "I",
                                                   "custom": {"statement_1": "eval('1')"}}),
                              links=[(("v", "out"), ("i", "x"))]))
    assert "if eval('1'):" in code


@pytest.mark.parametrize("loop_type", ["my.forloop.Custom", {"k": "basic.forloop.ForLoop"}])
def test_a_node_written_as_a_loop_header_always_gets_a_body(convert, loop_type):
    code, _ = convert(session(("v", var(value="[1, 2]")), ("l", {"type_": loop_type, "name": "L"}),
                              links=[(("v", "out"), ("l", "iterable"))]))
    compile(code, "<generated>", "exec")
    assert "for l in v:\n        pass" in code


# --- depth: one documented error, and valid scripts convert --------------------------------------

def test_a_session_nested_too_deeply_is_a_value_error_from_a_dict_and_from_a_file(bridge, tmp_path):
    depth = 1500
    with pytest.raises(ValueError, match="levels deep"):
        bridge.GraphToCodeConverter().convert_session({"nodes": {}, "ignored": nested(depth)})
    source = tmp_path / "deep.json"
    source.write_text('{"nodes": {}, "ignored": ' + "[" * depth + "]" * depth + "}", encoding="utf-8")
    target = tmp_path / "deep.py"
    with pytest.raises(ValueError, match="levels deep"):
        bridge.GraphToCodeConverter().convert(str(source), str(target))
    assert not target.exists()


@pytest.mark.parametrize("expression", [
    "-" * 200000 + "1",                          # the parser's own stack: MemoryError
    "a" + ".b" * 200000,                         # building the tree: RecursionError
    " + ".join(["a"] * 200000),
    "lambda: " * 50000 + "1",
    "auto_convert(" + "-" * 200000 + "1)",
])
def test_an_expression_nested_too_deeply_to_parse_is_a_value_error_naming_the_file(bridge, tmp_path, expression):
    source, target = tmp_path / "deep.py", tmp_path / "deep.json"
    source.write_text(f"def main():\n    x = {expression}\n", encoding="utf-8")
    with pytest.raises(ValueError, match="nests an expression too deeply") as raised:
        bridge.code_to_graph(str(source), str(target))
    assert str(raised.value).startswith(str(source) + ": ")
    assert not target.exists()


def test_a_non_literal_auto_convert_names_the_file_the_line_and_what_it_needs(bridge, tmp_path):
    source, target = tmp_path / "s.py", tmp_path / "s.json"
    source.write_text("def main():\n    x = auto_convert(y)\n", encoding="utf-8")
    with pytest.raises(ValueError) as raised:
        bridge.code_to_graph(str(source), str(target))
    assert str(raised.value) == (f"{source}: line 2: auto_convert for 'x' needs a literal value (a number, text, "
                                 "True, False, None, or a list, tuple, set or dict of them), not y")
    assert not target.exists()


def test_a_session_file_with_a_byte_order_mark_converts_as_without_it(bridge, tmp_path):
    text = '{"nodes": {"n": {"type_": "basic.variable.VAR", "name": "x", "custom": {"var_value": "5"}}}}'
    (tmp_path / "plain.json").write_text(text, encoding="utf-8")
    (tmp_path / "marked.json").write_bytes(b"\xef\xbb\xbf" + text.encode("utf-8"))
    for name in ("plain", "marked"):
        bridge.graph_to_code(str(tmp_path / f"{name}.json"), str(tmp_path / f"{name}.py"))
    script = (tmp_path / "marked.py").read_text(encoding="utf-8")
    assert script == (tmp_path / "plain.py").read_text(encoding="utf-8") and " = 5\n" in script


def test_deep_but_valid_expressions_in_a_script_convert(bridge, tmp_path):
    condition = "not " * 400 + "x"
    iterable = " + ".join(["a"] * 400)
    target = script_to_session(bridge, tmp_path, f"def main():\n    if {condition}:\n        pass\n"
                                                 f"    for i in {iterable}:\n        pass\n")
    ifelse, loop = json.loads(target.read_text(encoding="utf-8"))["nodes"].values()
    assert ifelse["custom"] == {"statement_1": condition}
    assert loop["type_"] == "basic.forloop.ForLoop"


def test_a_script_with_a_byte_order_mark_converts(bridge, tmp_path):
    source = tmp_path / "bom.py"
    source.write_bytes(b"\xef\xbb\xbf" + "def main():\n    x = 5\n".encode())
    target = tmp_path / "bom.json"
    bridge.code_to_graph(str(source), str(target))
    [node] = json.loads(target.read_text(encoding="utf-8"))["nodes"].values()
    assert (node["name"], node["custom"]) == ("x", {"var_value": "5"})


# --- files: every error names the file and says what is wrong -----------------------------------

DIGITS = "1" * 5000
DAMAGED_SESSION_FILES = {
    "truncated": (b'{"nodes": {"v": ', ValueError, " is damaged or truncated at line 1, column 17: Expecting value"),
    "not text": (b'\xff\xfe{"nodes": {}}', ValueError, " is not UTF-8 text: an invalid byte at position 0"),
    "5,000-digit integer": (('{"nodes": {"v": {"type_": "basic.variable.VAR", "custom": {"n": ' + DIGITS + '}}}}').encode(),
                            ValueError,
                            " holds an integer of 5000 digits, more than the 4300 digits a number may have"),
    "lone surrogate escape": (b'{"nodes": {"a": {"type_": "basic.variable.VAR", "name": "\\ud800"}}}', ValueError,
                              ": the text of session['nodes']['a']['name'] is not valid Unicode: it holds a lone surrogate"),
    "not a mapping": (b"[1, 2]", TypeError, ": session data must be a mapping, not array"),
    "node record not a mapping": (b'{"nodes": {"a": 5}}', TypeError, ": node records must be mappings"),
    "custom not a mapping": (b'{"nodes": {"a": {"type_": "basic.variable.VAR", "custom": [1]}}}', TypeError,
                             ": node property 'custom' must be a mapping"),
    "nested too deeply": (('{"nodes": {}, "x": ' + "[" * 1500 + "]" * 1500 + "}").encode(), ValueError,
                          ": session data nests lists and mappings more than 1000 levels deep"),
}


@pytest.mark.parametrize("case", sorted(DAMAGED_SESSION_FILES))
def test_a_damaged_session_file_is_refused_naming_it_and_what_is_wrong(bridge, tmp_path, case):
    content, kind, words = DAMAGED_SESSION_FILES[case]
    source, target = tmp_path / "damaged.json", tmp_path / "damaged.py"
    source.write_bytes(content)
    with pytest.raises(kind) as raised:
        bridge.graph_to_code(str(source), str(target))
    assert str(raised.value).startswith(f"session file '{source}'")
    assert words in str(raised.value)
    assert not target.exists()


# A SyntaxError carries the script's path (its text shows the file's name); any other error
# begins with the path.
DAMAGED_SCRIPTS = {
    "syntax error": ("def main(:\n    pass\n", SyntaxError, "invalid syntax (damaged.py, line 1)"),
    "5,000-digit integer": (f"def main():\n    x = {DIGITS}\n", SyntaxError,
                            "an integer of 5000 digits, more than the 4300 digits a number in a script may have "
                            "(damaged.py, line 2)"),
    "lone surrogate": ('def main():\n    x = "\\ud800"\n', ValueError, "variable 'x'"),
}


@pytest.mark.parametrize("case", sorted(DAMAGED_SCRIPTS))
def test_a_damaged_script_is_refused_naming_it_and_what_is_wrong(bridge, tmp_path, case):
    script, kind, words = DAMAGED_SCRIPTS[case]
    source, target = tmp_path / "damaged.py", tmp_path / "damaged.json"
    source.write_text(script, encoding="utf-8")
    with pytest.raises(kind) as raised:
        bridge.code_to_graph(str(source), str(target))
    if kind is SyntaxError:
        assert raised.value.filename == str(source)
    else:
        assert str(raised.value).startswith(f"{source}: ")
    assert words in str(raised.value)
    assert not target.exists()
