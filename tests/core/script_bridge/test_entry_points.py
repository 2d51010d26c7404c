"""Entry points, session loading, exclusion of nodes without code, and the Python face's checks."""
import logging

import pytest


def warnings(caplog):
    return [r.getMessage() for r in caplog.records if r.levelno == logging.WARNING]


def test_missing_keys_give_the_empty_script_without_warning(convert, caplog):
    with caplog.at_level(logging.WARNING):
        code, converter = convert({"graph": {}})
    assert code.endswith("main()") and warnings(caplog) == [] and converter.nodes == {}


def test_node_lists_skip_invalid_entries_and_keep_positions(convert, caplog):
    with caplog.at_level(logging.WARNING):
        _, converter = convert({"nodes": [{"id": "a", "name": "first"}, {"name": "no id"}, "text",
                                          {"id": "b"}, {"id": "a", "name": "second"}]})
    assert list(converter.nodes) == ["a", "b"] and converter.nodes["a"]["name"] == "second"
    assert [w.startswith("Skipping invalid node: ") for w in warnings(caplog)] == [True, True]


@pytest.mark.parametrize("value, type_name", [("text", "str"), (5, "int")])
def test_unexpected_node_formats_are_named(convert, caplog, value, type_name):
    with caplog.at_level(logging.WARNING):
        _, converter = convert({"nodes": value})
    assert converter.nodes == {} and warnings(caplog) == ["Unexpected nodes format: <class '" + type_name + "'>"]


def test_backdrops_execution_nodes_and_dangling_connections_are_removed(convert):
    _, converter = convert({"nodes": {
        "g": {"type_": "basic.backdrop.GroupingNode"}, "e": {"type_": "my.EXECUTIONNODE.X"},
        "k": {"name": "kept without type"}, "v": {"type_": "basic.variable.VAR"}},
        "connections": [{"out": ["g", "out"], "in": ["v", "in"]}, {"out": ["ghost", "out"], "in": ["v", "in"]},
                        {"out": ["k", "out"], "in": ["v", "in"]}]})
    assert list(converter.nodes) == ["k", "v"]
    assert converter.connections == [{"out": ["k", "out"], "in": ["v", "in"]}]


def test_a_second_conversion_keeps_nothing_of_the_first(bridge):
    converter = bridge.GraphToCodeConverter()
    converter.convert_session({"nodes": {"a": {"type_": "basic.variable.VAR", "name": "a"}}})
    converter.convert_session({"nodes": {"b": {"type_": "basic.variable.VAR", "name": "b"}}})
    assert list(converter.node_line_ranges) == ["b"] and converter.node_order == ["b"]
    assert converter.variable_mapping == {"b": "b"}


def test_convert_writes_utf8_and_logs(bridge, tmp_path, caplog):
    session = tmp_path / "s.json"
    session.write_text('{"nodes": {"n": {"type_": "basic.variable.VAR", "name": "Größe", "custom": {}}}}',
                       encoding="utf-8")
    out = tmp_path / "out.py"
    with caplog.at_level(logging.INFO):
        assert bridge.graph_to_code(json_path=str(session), output_path=str(out)) is None
    text = out.read_bytes()
    assert not text.startswith(b"\xef\xbb\xbf") and "    größe = None" in text.decode("utf-8").split("\n")
    assert caplog.records[-1].getMessage() == "Successfully converted graph to code: " + str(out)


def test_failed_conversions_write_nothing(bridge, tmp_path):
    out = tmp_path / "out.py"
    with pytest.raises(FileNotFoundError):
        bridge.graph_to_code(str(tmp_path / "missing.json"), str(out))
    bad = tmp_path / "bad.json"
    bad.write_text('{"nodes": {"n": {}}, "connections": [{"out": ["n"]}]}', encoding="utf-8")
    with pytest.raises(Exception):
        bridge.graph_to_code(str(bad), str(out))
    assert not out.exists()


@pytest.mark.parametrize("call, argument", [
    (lambda b: b.graph_to_code(None, "x.py"), "json_path"),
    (lambda b: b.graph_to_code("x.json", 3), "output_path"),
    (lambda b: b.GraphToCodeConverter()._get_variable_name(1, "x"), "node_id"),
    (lambda b: b.GraphToCodeConverter()._generate_var_node("n", [], "v"), "node"),
    (lambda b: b.GraphToCodeConverter().convert_session(None), "session_data"),
])
def test_arguments_of_another_type_are_refused_by_name(bridge, call, argument):
    with pytest.raises(TypeError, match=f"'{argument}'"):
        call(bridge)


def test_graph_to_code_takes_exactly_two_arguments(bridge):
    with pytest.raises(TypeError):
        bridge.graph_to_code("a", "b", "c")


def test_class_tables(bridge):
    cls = bridge.GraphToCodeConverter
    assert cls._NON_PARAM_CUSTOM_KEYS == frozenset({
        "info", "control_panel", "input_switch", "inputs", "outputs", "kwargs_entries", "var_value", "label",
        "indices", "selected_path", "current_value", "name_input", "subgraph_session", "port_deletion_allowed",
        "source_display"})
    assert cls._IDENTIFIER_IMPORT_REWRITES == (("pil.imagefilter.", "PIL.ImageFilter."), ("pil.image.", "PIL.Image."),
                                               ("pil.", "PIL."))
    assert cls._NON_PACKAGE_TYPE_PREFIXES == ("basic.", "custom.", "nodes.")


def test_image_helper_flag_is_absent_until_an_image_node_is_written(bridge):
    converter = bridge.GraphToCodeConverter()
    assert not hasattr(converter, "_needs_image_display_helper")
    converter.convert_session({"nodes": {"i": {"type_": "basic.imagedisplay.ImageDisplay"}}})
    assert converter._needs_image_display_helper is True
    assert converter._emit_switch_guard is True


@pytest.mark.parametrize("attribute, value", [
    ("node_line_ranges", {f"n{i}": (i, i + 2) for i in range(50)}),
    ("node_line_ranges", {}),
    ("forloop_context", {f"c{i}": f"loop{i}" for i in range(50)}),
    ("forloop_context", {"c": "L"}),
])
def test_state_setters_keep_every_entry(bridge, attribute, value):
    converter = bridge.GraphToCodeConverter()
    setattr(converter, attribute, value)
    assert getattr(converter, attribute) == value
