"""Execution order, loops, if/else groups and their emission."""
import json
import logging
import re

import pytest


def nodes(**types):
    return {k: {"type_": t, "name": k} for k, t in types.items()}


def link(a, ap, b, bp):
    return {"out": [a, ap], "in": [b, bp]}


VAR = "basic.variable.VAR"
PRINT = "basic.print.Print"
LOOP = "basic.forloop.ForLoop"
COLLECT = "basic.forloopcollector.ForLoopCollector"
IFELSE = "basic.ifelse.IfElse"
MERGE = "basic.ifelsemerge.IfElseMerge"
SQRT = "numpy.functions.sqrt.numpy_functions_sqrtNode"


@pytest.mark.parametrize("order, links, expected", [
    ("ABC", [], ["A", "B", "C"]),
    ("CAB", [("A", "B"), ("B", "C")], ["A", "B", "C"]),
    ("CDBA", [("A", "C"), ("B", "C")], ["D", "B", "A", "C"]),
    ("AB", [("A", "B"), ("A", "B")], ["A", "B"]),
])
def test_execution_order(convert, order, links, expected):
    session = {"nodes": {k: {"type_": PRINT} for k in order},
               "connections": [link(a, "out", b, f"in{i}") for i, (a, b) in enumerate(links)]}
    _, converter = convert(session)
    assert converter.node_order == expected


def test_cycles_warn_once_and_follow_in_session_order(convert, caplog):
    session = {"nodes": nodes(X=PRINT, Y=PRINT, Z=PRINT),
               "connections": [link("X", "out", "X", "in"), link("X", "out", "Y", "in")]}
    with caplog.at_level(logging.WARNING):
        _, converter = convert(session)
    assert converter.node_order == ["Z", "X", "Y"]
    assert [r.getMessage() for r in caplog.records] == ["Graph contains cycles or disconnected components"]


def test_loop_structure(convert):
    session = {"nodes": nodes(L=LOOP, a=SQRT, b=SQRT, c=COLLECT, d=PRINT, e=PRINT, v=VAR, c2=COLLECT),
               "connections": [link("L", "current", "a", "x"), link("a", "result", "b", "x"),
                               link("L", "done", "c", "trigger"), link("b", "result", "c", "item"),
                               link("c", "out", "d", "in"), link("L", "done", "e", "in"),
                               link("v", "out", "c2", "trigger")]}
    _, converter = convert(session)
    assert converter.forloop_context == {"c": "L"}
    assert converter.loop_membership == {"a": "L", "b": "L"}
    assert converter.variable_mapping["c"] == "iterate_item_collector"


def test_a_loop_without_body_still_compiles(convert):
    code, converter = convert({"nodes": nodes(L=LOOP)})
    lines = code.split("\n")
    first, last = converter.node_line_ranges["L"]
    assert lines[first:last + 1] == ["    # ForLoop: L", "    for iterate_item in range(0, 10, 1):", "        pass"]
    compile(code, "<generated>", "exec")


def test_loops_fed_by_a_loop_item_run_inside_it(convert, run_script):
    session = {"nodes": {"rows": {"type_": VAR, "name": "rows", "custom": {"var_value": "[[1, 2], [3]]"}},
                         **nodes(outer=LOOP, inner=LOOP, p=PRINT, c=COLLECT, after=PRINT)},
               "connections": [link("rows", "out", "outer", "iterable"), link("outer", "current", "inner", "iterable"),
                               link("inner", "current", "p", "in"), link("inner", "current", "c", "item"),
                               link("inner", "done", "c", "trigger"), link("c", "out", "after", "in")]}
    code, converter = convert(session)
    assert converter.loop_membership["inner"] == "outer"
    printed, _ = run_script(code)
    assert printed == "1\n2\n3\n[3]\n"


def chained_loops(depth, reader):
    """`depth` For-Loops, each over the previous one's item (the first over a list nested as deep),
    and a reader node of kind `reader` fed by the innermost item."""
    session = {"nodes": {"rows": {"type_": VAR, "name": "rows", "custom": {"var_value": "[" * depth + "7" + "]" * depth}},
                         **{f"L{i}": {"type_": LOOP, "name": f"L{i}"} for i in range(depth)},
                         "r": {"type_": reader, "name": "r"}},
               "connections": [link("rows", "out", "L0", "iterable"), link(f"L{depth - 1}", "current", "r",
                                                                        "var" if "workspace" in reader else "in")]}
    session["connections"] += [link(f"L{i - 1}", "current", f"L{i}", "iterable") for i in range(1, depth)]
    return session


SAVE = "basic.workspace.SaveToWorkspace"


# Python compiles at most 20 blocks nested in one function: each loop is one, a try with its
# handler (save to workspace) two more.
# From 100 levels on Python's tokenizer refuses the indentation first: the same explanation.
@pytest.mark.parametrize("depth, reader", [(21, PRINT), (25, PRINT), (19, SAVE), (100, PRINT), (120, PRINT)])
def test_loops_nested_deeper_than_python_compiles_are_refused_naming_the_limit(bridge, convert, tmp_path, depth,
                                                                             reader):
    message = (r"Cannot write the script: Python compiles at most 20 nested blocks in one function \(too many "
               rf"statically nested blocks\)\.\nIts for-loops nest {depth} deep and the blocks inside them count too")
    with pytest.raises(ValueError, match="^" + message):
        convert(chained_loops(depth, reader))
    source = tmp_path / "loops.json"
    source.write_text(json.dumps(chained_loops(depth, reader)))
    with pytest.raises(ValueError, match="^" + re.escape(f"session file '{source}': ") + message):
        bridge.GraphToCodeConverter().convert(str(source), str(tmp_path / "loops.py"))
    assert not (tmp_path / "loops.py").exists()


@pytest.mark.parametrize("depth, reader", [(20, PRINT), (18, SAVE)])
def test_loops_nested_as_deep_as_python_compiles_run(convert, run_script, depth, reader):
    code, converter = convert(chained_loops(depth, reader))
    assert converter.loop_membership[f"L{depth - 1}"] == f"L{depth - 2}"
    workspace = {}
    printed, _ = run_script(code, workspace=workspace)
    assert (printed, workspace) == (("7\n", {}) if reader == PRINT else ("", {"data": 7}))


def test_flat_if_else_with_named_flags_and_binding(convert):
    session = {"nodes": {"v": {"type_": IFELSE, "name": "If-Else",
                               "custom": {"statement_1": "x > 0", "statement_2": "x<-5"}},
                         "d": {"type_": "numpy.functions.divmod.numpy_functions_divmodNode", "name": "data"}},
               "connections": [{"out": ["d", "result_0"], "in": ["v", "x"]}]}
    code, converter = convert(session)
    first, last = converter.node_line_ranges["v"]
    assert code.split("\n")[first:last + 1] == [
        "    # If-Else: If-Else", "    x = data[0]", "    if_else_branch_0 = False", "    if_else_branch_1 = False",
        "    if_else_branch_2 = False", "    if x > 0:", "        if_else_branch_0 = True", "    elif x < -5:",
        "        if_else_branch_1 = True", "    else:", "        if_else_branch_2 = True"]


def test_flat_if_else_as_a_flag_list(bridge):
    converter = bridge.GraphToCodeConverter()
    converter.nodes = {"v": {"custom": {"statement_1": "x > 0"}, "output_ports": [{"name": "yes"}, "no"]},
                       "s": {"type_": VAR, "name": "size"}}
    converter.connections = [{"out": ["s", "out"], "in": ["v", "x"]}]
    converter.variable_mapping = {"s": "size"}
    block = converter._generate_ifelse_node("v", converter.nodes["v"], "v")
    assert block.split("\n") == ["# If-Else: IfElse", "v = [False] * 2", "if size > 0:", "    v[0] = True",
                                 "else:", "    v[1] = True"]
    assert converter._generate_ifelse_node("v", {"name": "N"}, "v") == "# If-Else: N\nv = [False, True]"


def test_if_else_without_input_is_skipped_saying_why(bridge):
    # The node tests no condition while x has no value, and its branch outputs are None: the
    # script writes no statement that would only fail on None, and readers of its flags take None.
    converter = bridge.GraphToCodeConverter()
    converter.nodes = {"v": {"name": "Pick", "custom": {"statement_1": "x > 1"}}}
    assert converter._generate_ifelse_node("v", converter.nodes["v"], "v") == (
        "# If-Else: Pick - skipped: its input x is not connected or has no value, so it tests no condition and "
        "its branch outputs are None")


def test_branches_of_an_if_else_without_input_all_run_as_in_the_graph(convert, run_script):
    # Their switches receive None, which keeps a node on; the end node takes the first value.
    sqrt = {"type_": "numpy.functions.sqrt.numpy_functions_sqrtNode", "custom": {"info": "Function: sqrt(x, /)"}}
    session = {"nodes": {"v": {"type_": VAR, "name": "v", "custom": {"var_value": "[4, 9]"}},
                         "i": {"type_": IFELSE, "name": "I", "custom": {"statement_1": "x > 1"}},
                         "a": {**sqrt, "name": "a"}, "b": {**sqrt, "name": "b"},
                         "m": {"type_": MERGE, "name": "M"}, "p": {"type_": PRINT, "name": "P"}},
               "connections": [link("v", "out", "a", "x"), link("v", "out", "b", "x"),
                               link("i", "branch 0", "a", "switch"), link("i", "branch 1", "b", "switch"),
                               link("a", "result", "m", "branch 0"), link("b", "result", "m", "branch 1"),
                               link("m", "out", "p", "in")]}
    code, _ = convert(session)
    assert "if None" not in code and " else None" not in code.split("# If-Else: I")[1].split("# If-Else-End")[0]
    printed, _ = run_script(code)
    assert printed == "[2. 3.]\n"


@pytest.mark.parametrize("statements, expected", [
    ({"statement_3": "c", "statement_1": " a ", "statement_x": "no"}, ["a", "c"]),
    ({"statement_1": "a", "statement_01": "b"}, ["a", "b"]),
    ({}, []),
])
def test_conditions_are_read_in_number_order(bridge, statements, expected):
    assert bridge.GraphToCodeConverter()._ifelse_statements({"custom": statements}) == expected


@pytest.mark.parametrize("condition, x_expr, expected", [
    ("x>100", "area", ("area > 100", False)), ("x==0", "area", ("area == 0", False)),
    ("x<<2>0", "n", ("n << 2 > 0", False)), ("'x' in s", "name", ("'name' in s", False)),
    ("x>=1", "img[0]", ("x >= 1", True)), ("  ", "area", ("True", False)),
])
def test_condition_rewrite(bridge, condition, x_expr, expected):
    assert bridge.GraphToCodeConverter()._pretty_if_condition(condition, x_expr) == expected


def structured(extra_nodes=None, extra_links=()):
    session = {"nodes": {"v": {"type_": VAR, "name": "area", "custom": {"var_value": "4"}},
                         "i": {"type_": IFELSE, "name": "If-Else", "custom": {"statement_1": "x > 1", "statement_2": "x < 0"}},
                         "a": {"type_": SQRT, "name": "root", "custom": {"info": "Function: sqrt(x, /)"}},
                         "m": {"type_": MERGE, "name": "End"}, **(extra_nodes or {})},
               "connections": [link("v", "out", "i", "x"), link("v", "out", "a", "x"), link("i", "branch 0", "a", "switch"),
                               link("a", "result", "m", "branch 0"), *extra_links]}
    return session


def test_structured_group_with_a_merge(convert):
    code, converter = convert(structured())
    group = converter.ifelse_groups["i"]
    assert group["branches"] == {0: ["a"], 1: [], 2: []} and group["merge_id"] == "m" and group["unpack_id"] is None
    assert group["absorbed"] == {"a", "m"}
    first, last = converter.node_line_ranges["i"]
    assert code.split("\n")[first:last + 1] == [
        "    # If-Else: If-Else", "    if area > 1:", "        end = numpy.sqrt(area)", "    elif area < 0:",
        "        end = None", "    else:", "        end = None"]
    assert converter.node_line_ranges["a"] == converter.node_line_ranges["m"] == (first, last)


@pytest.mark.parametrize("extra_nodes, extra_links", [
    ({}, [link("i", "branch 0", "v", "in")]),
    ({}, [link("i", "branch 5", "a", "switch")]),
    ({"o": {"type_": PRINT}}, [link("o", "out", "m", "branch 1")]),
    ({"l": {"type_": LOOP}}, [link("i", "branch 1", "l", "switch")]),
])
def test_regions_that_are_no_group(convert, extra_nodes, extra_links):
    _, converter = convert(structured(extra_nodes, extra_links))
    assert converter.ifelse_groups == {}


def test_merge_outside_a_group_picks_the_first_value(bridge):
    converter = bridge.GraphToCodeConverter()
    converter.nodes = {"m": {}, "a": {}, "b": {}}
    converter.connections = [link("b", "out", "m", "*args"), link("b", "out", "m", "arg_2"),
                             link("a", "out", "m", "branch 0")]
    converter.variable_mapping = {"a": "a", "b": "b"}
    assert converter._generate_ifelsemerge_node("m", {"name": "E"}, "e") == (
        "# If-Else-End: E\ne = a if a is not None else b if b is not None else b if b is not None else None")


def test_guarded_call_and_plain_call_inside_an_arm(convert):
    session = structured({"p": {"type_": PRINT}}, [link("a", "result", "p", "in")])
    code, _ = convert(session)
    assert "        root = numpy.sqrt(area)" in code.split("\n")
    assert "        end = root" in code.split("\n")
    session = structured({"p": {"type_": PRINT}}, [link("i", "branch 0", "p", "in")])
    code, _ = convert(session)
    assert "    root = numpy.sqrt(area) if if_else_branch_0 else None" in code.split("\n")


def test_search_helpers_add_to_the_sets_they_are_given(bridge):
    converter = bridge.GraphToCodeConverter()
    converter.nodes = nodes(L=LOOP, a=SQRT, b=SQRT, m=MERGE)
    converter.connections = [link("L", "index", "a", "x"), link("a", "result", "b", "x"), link("b", "result", "m", "branch 0")]
    visited = set()
    assert converter._identify_loop_membership("b", {"L"}, visited) == "L" and visited == {"a", "b"}
    merges = set()
    assert converter._collect_ifelse_branch_nodes("a", merges) == ["a", "b"] and merges == {"m"}


@pytest.mark.parametrize("port, expected", [
    ("branch 0", 0), ("BRANCH_2", 2), ("out_3", 3), ("arg12", 12), ("out_-1", None), ("", None), ("result", None),
    (" branch 1 ", 1), ("branch ٣", 3),
])
def test_branch_index_of_port_names(bridge, port, expected):
    assert bridge.GraphToCodeConverter()._unpack_port_branch_index(port) == expected
