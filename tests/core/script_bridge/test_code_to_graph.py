"""Script to session, and the round trip script -> graph -> script."""
import json
import logging

import pytest


@pytest.fixture
def to_graph(bridge, tmp_path):
    def run(script):
        source = tmp_path / "script.py"
        source.write_text(script, encoding="utf-8")
        target = tmp_path / "session.json"
        bridge.code_to_graph(str(source), str(target))
        return target.read_text(encoding="utf-8"), json.loads(target.read_text(encoding="utf-8"))
    return run


def test_variable_and_print_layout_is_json_with_indent_two(to_graph, tmp_path):
    text, _ = to_graph("def main():\n    x = 5\n    print(x)\n")
    expected = {
        "connections": [{"out": ["node_0", "out"], "in": ["node_1", "data"]}],
        "nodes": {
            "node_0": {"id": "node_0", "type_": "basic.variable.VAR", "name": "x", "custom": {"var_value": "5"},
                       "pos": [150, 100]},
            "node_1": {"id": "node_1", "type_": "basic.print.Print", "name": "Print", "custom": {}, "pos": [200, 200]},
        },
        "session": str(tmp_path / "session.json"),
    }
    assert text == json.dumps(expected, indent=2)


def test_if_chain_becomes_one_node_with_its_conditions(to_graph):
    _, doc = to_graph("def main():\n    if a>1:\n        y = 2\n    elif b:\n        pass\n    else:\n        pass\n")
    (node,) = doc["nodes"].values()
    assert node["type_"] == "basic.ifelse.IfElse" and node["name"] == "If-Else" and node["pos"] == [150, 300]
    assert node["custom"] == {"statement_1": "a > 1", "statement_2": "b", "statement_3": "True"}


def test_calls_dialogs_and_loops(to_graph):
    _, doc = to_graph("def main():\n    r = cv2.GaussianBlur(img, (5, 5), 0)\n"
                      "    p = filedialog.askopenfilename()\n    for i in range(3):\n        print(i)\n"
                      "    m = np.mean(r)\n")
    summary = [(n["type_"], n["name"], n["pos"]) for n in doc["nodes"].values()]
    assert summary == [("cv2.functions.GaussianBlur", "cv2.GaussianBlur", [150, 600]),
                       ("dialog.OpenFileDialog", "OpenFileDialog", [200, 500]),
                       ("basic.forloop.ForLoop", "ForLoop", [250, 400]),
                       ("np.functions.mean", "np.mean", [300, 600])]
    assert doc["connections"] == []


@pytest.mark.parametrize("line, expected", [
    ("x = 'hi'", "hi"), ("x = None", "None"), ("x = True", "True"), ("x = 2.5", "2.5"),
    ("x = auto_convert('[1, 2]')", "[1, 2]"), ("x = auto_convert([1, 2])", "[1, 2]"),
    ("x = auto_convert({'a': 1})", "{'a': 1}"),
])
def test_variable_values_are_the_string_form(to_graph, line, expected):
    _, doc = to_graph(line + "\n")
    assert doc["nodes"]["node_0"]["custom"] == {"var_value": expected}


@pytest.mark.parametrize("line", ["x = -1", "x = [1, 2]", "x = y", "x = a + b", "x, y = 1, 2", "x += 1", "x: int = 1",
                                  "r = f(x) if s else None", "logging.info(x)", "while True:\n    pass"])
def test_other_statements_make_nothing(to_graph, line):
    _, doc = to_graph("def main():\n    " + line.replace("\n", "\n    ") + "\n")
    assert doc["nodes"] == {} and doc["connections"] == []


def test_the_later_definition_is_the_one_printed(to_graph):
    _, doc = to_graph("a = b = 5\na = 6\nprint(a)\n")
    assert [n["name"] for n in doc["nodes"].values()] == ["a", "a", "Print"]
    assert doc["connections"] == [{"out": ["node_1", "out"], "in": ["node_2", "data"]}]


def test_a_script_is_parsed_never_run(to_graph, tmp_path):
    _, doc = to_graph("open('ran', 'w')\ndef main():\n    x = open('ran2', 'w')\n")
    assert not (tmp_path / "ran").exists() and not (tmp_path / "ran2").exists()
    assert doc["nodes"]["node_0"]["type_"] == "custom.func.open"


def test_syntax_error_is_logged_and_nothing_is_written(bridge, tmp_path, caplog):
    source = tmp_path / "bad.py"
    source.write_text("def main(:\n", encoding="utf-8")
    target = tmp_path / "out.json"
    with caplog.at_level(logging.ERROR), pytest.raises(SyntaxError):
        bridge.code_to_graph(str(source), str(target))
    assert not target.exists()
    assert caplog.records[-1].getMessage().startswith("Failed to parse code: ")


def test_non_literal_auto_convert_fails_without_output(bridge, tmp_path):
    source = tmp_path / "s.py"
    source.write_text("x = auto_convert(y)\n", encoding="utf-8")
    with pytest.raises(ValueError):
        bridge.code_to_graph(str(source), str(tmp_path / "out.json"))
    assert not (tmp_path / "out.json").exists()


def test_success_is_logged(bridge, tmp_path, caplog):
    source = tmp_path / "s.py"
    source.write_text("", encoding="utf-8")
    with caplog.at_level(logging.INFO):
        assert bridge.code_to_graph(code_path=str(source), output_json_path=str(tmp_path / "o.json")) is None
    assert caplog.records[-1].getMessage() == "Successfully converted code to graph: " + str(tmp_path / "o.json")


def test_arguments_must_be_text(bridge):
    with pytest.raises(TypeError, match="code_path"):
        bridge.code_to_graph(None, "x.json")
    with pytest.raises(TypeError):
        bridge.code_to_graph("a", "b", "c")


def test_generated_script_comes_back_unchanged(bridge, convert, to_graph):
    session = {"nodes": {"n1": {"type_": "basic.variable.VAR", "name": "threshold", "custom": {"var_value": "0.5"}},
                         "n2": {"type_": "basic.print.Print", "name": "Print"}},
               "connections": [{"out": ["n1", "out"], "in": ["n2", "in"]}]}
    script, _ = convert(session)
    _, graph = to_graph(script)
    again, _ = convert(graph)
    assert again == script


def test_loops_survive_the_round_trip_as_runnable_code(convert, to_graph, run_script):
    _, graph = to_graph("def main():\n    n = 3\n    for i in range(n):\n        print(i)\n    print(n)\n")
    script, _ = convert(graph)
    assert "    for iterate_item in range(0, 10, 1):" in script.split("\n")
    printed, _ = run_script(script)
    assert printed == "3\n"


def test_round_trip_is_stable_after_the_first_pass(convert, to_graph, tmp_path):
    first, _ = to_graph("def main():\n    a = 1\n    s = 'text'\n    print(s)\n    numpy_ones = numpy.ones()\n")
    script, _ = convert(json.loads(first))
    _, graph = to_graph(script)
    second, _ = convert(graph)
    _, graph_again = to_graph(second)
    third, _ = convert(graph_again)
    assert third == second


def test_what_is_not_carried_over_is_listed_line_by_line(bridge):
    converter = bridge.CodeToGraphConverter()
    converter._parse_code(
        "import cv2\n"
        "def main():\n"
        "    img = cv2.imread('a.png')\n"                       # 3
        "    blurred = cv2.GaussianBlur(img, (5, 5), sigmaX=0)\n"  # 4
        "    print(blurred)\n"                                    # 5
        "    print(img, 'x')\n"                                   # 6
        "    cv2.imshow('w', blurred)\n"                          # 7
        "    total = img + 1\n"                                   # 8
        "    for i in range(3):\n"                                # 9
        "        print(i)\n"
        "    p = filedialog.askopenfilename(title='Pick')\n"      # 11
        "    n = 5\n")
    assert converter.left_out == [
        "line 3: arguments of cv2.imread: 'a.png'",
        "line 4: connection from img to cv2.GaussianBlur",
        "line 4: arguments of cv2.GaussianBlur: (5, 5), sigmaX=0",
        "line 6: arguments of print: 'x'",
        "line 7: unknown call cv2.imshow('w', blurred)",
        "line 8: statement total = img + 1",
        "line 9: the statements inside the for loop",
        "line 11: arguments of filedialog.askopenfilename: title='Pick'",
    ]
    assert len(converter.connections) == 2, "print's connections are made"


def test_a_script_of_plain_steps_leaves_nothing_out(bridge):
    converter = bridge.CodeToGraphConverter()
    converter._parse_code("def main():\n    n = 5\n    s = auto_convert('[1, 2]')\n    print(n)\n")
    assert converter.left_out == []
