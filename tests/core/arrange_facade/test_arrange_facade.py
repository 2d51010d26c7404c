"""The dictionary layout facade: presets, payload building, argument handling."""
import pytest

from orvane_ext_plexora.core import arrange_facade as af
from orvane_ext_plexora.core import tiered_layout as tl


def three_in_a_row(**extra):
    nodes = [dict(id=i, position=[0, 0], type="t", label=i.upper(), **extra) for i in "abc"]
    edges = [{"source": "a", "target": "b", "source_port": 0, "target_port": 0},
             {"source": "b", "target": "c", "source_port": 0, "target_port": 0}]
    return nodes, edges


@pytest.fixture
def captured(monkeypatch):
    """Records what the facade hands the engine, then runs the engine."""
    calls = []

    def spy(nodes, edges, options=None, **kwargs):
        calls.append((nodes, edges, options, kwargs))
        return tl.layout(nodes, edges, options, **kwargs)

    monkeypatch.setattr(af, "elk_layout", spy)
    return calls


def test_constants_and_engine_names():
    assert (af.DEFAULT_X_GAP, af.DEFAULT_Y_GAP, af.CANVAS_X_GAP, af.CANVAS_Y_GAP,
            af.LAYOUT_SWEEPS) == (55, 28, 120, 56, 6)
    assert (af.FLOW_LAYER_PADDING, af.FLOW_SIBLING_PADDING, af.FLOW_MARGIN,
            af.MULTI_MODEL_GAP) == (24.0, 8.0, 24.0, 120.0)
    assert af.LayoutOptions is tl.LayoutOptions and af.Direction is tl.Direction
    assert af.DEFAULT_NODE_WIDTH == 140.0


@pytest.mark.parametrize("path, group", [
    (None, None), ("", None), ("pkg", "pkg"), ("scipy.ndimage.filters", "scipy"),
    ("pkg.beta", "pkg"), ("pkg.2.sub", "pkg.2"), ("pkg.2", "pkg.2"), ("pkg..x", "pkg"),
    (".hidden", ""), ("pkg.\u0663.x", "pkg.\u0663")])
def test_module_path_to_group(path, group):
    assert af.module_path_to_group(path) == group


def test_module_path_must_be_text():
    with pytest.raises(TypeError, match="module_path"):
        af.module_path_to_group(3)


def test_port_counts():
    nodes = [{"id": "a"}, {"id": "b"}, {"id": "c"}]
    inputs, outputs = af._port_counts(nodes, [{"source": "a", "target": "b", "source_port": 3}])
    assert outputs == {"a": 4, "b": 0, "c": 0} and inputs == {"a": 0, "b": 1, "c": 0}
    for value in ("x", None, 0):
        _, outputs = af._port_counts(nodes, [{"source": "a", "target": "b", "source_port": value}])
        assert outputs["a"] == 1
    inputs, _ = af._port_counts(nodes, [{"source": "a", "target": "c", "target_port": -5}])
    assert inputs["c"] == 0
    inputs, _ = af._port_counts(nodes, [{"source": "a", "target": "zz"}])
    assert set(inputs.values()) == {0}


@pytest.mark.parametrize("sizes, expected", [
    ({"n": (10, 10)}, (84.0, 33.6)), ({"n": (200, 100)}, (200.0, 100.0)),
    ({"m": (200, 100)}, (140.0, 56.0)), ({}, (140.0, 56.0)), (None, (140.0, 56.0))])
def test_engine_node_sizes(sizes, expected):
    (node,) = af._engine_nodes([{"id": "n"}], [], sizes)
    assert (node["width"], node["height"]) == expected


def test_engine_node_positions_and_ids():
    nodes = [{"id": 7, "position": [5]}, {"id": "b", "position": [None, 3]}, {"id": "c"}]
    payload = af._engine_nodes(nodes, [{"source": 7, "target": "b"}], None)
    assert [(n["id"], n["x"], n["y"]) for n in payload] == [("7", 5, None), ("b", None, 3),
                                                            ("c", None, None)]
    assert (payload[0]["output_ports"], payload[1]["input_ports"]) == (1, 1)
    assert list(payload[0]) == ["id", "width", "height", "x", "y", "input_ports", "output_ports"]


@pytest.mark.parametrize("sizes", [{"n": (1, 2, 3)}, {"n": ("a", 2)}, {"n": 5}])
def test_bad_node_size_entries_are_type_errors(sizes):
    with pytest.raises(TypeError):
        af._engine_nodes([{"id": "n"}], [], sizes)


def test_node_sizes_whose_type_check_fails_raise_that_error():
    class Unclassifiable:
        @property
        def __class__(self):
            raise RuntimeError("no class today")

    with pytest.raises(RuntimeError, match="no class today"):
        af._engine_nodes([{"id": "n"}], [], Unclassifiable())
    (node,) = af._engine_nodes([{"id": "n"}], [], None)
    assert (node["width"], node["height"]) == (140.0, 56.0)


def test_options_of_a_preset():
    options = af._options(horizontal=False, layer_padding=28, sibling_padding=55, margin=0,
                          sweeps=0, interactive=True)
    assert options.direction is tl.Direction.DOWN and options.interactive
    assert options.edge_routing == "POLYLINE" and options.thoroughness == 1
    assert (options.spacing_node_node_between_layers, options.spacing_node_node,
            options.padding_left, options.padding_top) == (28.0, 55.0, 0.0, 0.0)


def test_compute_flow_positions_leaves_the_callers_mappings_alone():
    nodes, edges = three_in_a_row()
    positions = af.compute_flow_positions(nodes, edges, horizontal=True)
    assert positions == {"a": (32.0, 32.0), "b": (208.0, 32.0), "c": (384.0, 32.0)}
    assert all(n["position"] == [0, 0] for n in nodes)
    assert af.compute_classic_positions(nodes, edges) == positions


@pytest.mark.parametrize("horizontal", [True, False])
def test_a_graph_handed_over_sink_first_and_drawn_backwards_lays_out_along_its_edges(horizontal):
    # The facade follows the caller's drawing, but never against an edge that lies on no cycle.
    nodes, edges = three_in_a_row()
    nodes.reverse()
    for k, node in enumerate(nodes):
        node["position"] = [300.0 * k, 300.0 * k]
    positions = af.compute_flow_positions(nodes, edges, horizontal=horizontal)
    axis = 0 if horizontal else 1
    assert positions["a"][axis] < positions["b"][axis] < positions["c"][axis], positions


def test_compute_keeps_the_callers_id_values():
    positions = af.compute_flow_positions([{"id": 1}, {"id": 2}], [{"source": 1, "target": 2}])
    assert list(positions) == [1, 2]


def test_assign_classic_layout_writes_float_positions_in_place():
    nodes, edges = three_in_a_row()
    before_edges = repr(edges)
    af.assign_classic_layout(nodes, edges, unknown_keyword=1)
    assert [n["position"] for n in nodes] == [[32.0, 32.0], [208.0, 32.0], [384.0, 32.0]]
    assert all(isinstance(v, float) for n in nodes for v in n["position"])
    assert nodes[0]["label"] == "A" and repr(edges) == before_edges


def test_empty_nodes_never_reach_the_engine(captured):
    af.assign_classic_layout([], [{"source": "a", "target": "b"}])
    assert captured == []
    assert af.compute_inline_group_positions([], []) == {}


def test_classic_hands_the_engine_its_payload_and_gap(captured):
    nodes, edges = three_in_a_row()
    af.assign_classic_layout(nodes, edges, model_gap=7, sweeps=2.9, layer_padding=10)
    payload, engine_edges, options, kwargs = captured[0]
    assert engine_edges is edges and kwargs == {"component_gap": 7.0}
    assert options.interactive and options.thoroughness == 2
    assert options.spacing_node_node_between_layers == 10.0
    assert [n["id"] for n in payload] == ["a", "b", "c"]


def test_compact_layout_gaps_follow_the_direction(captured):
    nodes, edges = three_in_a_row()
    af.assign_compact_layout(nodes, edges, horizontal=False, sweeps=0, node_sizes={"a": (500, 500)})
    payload, _, options, kwargs = captured[0]
    assert options.direction is tl.Direction.DOWN
    assert (options.spacing_node_node_between_layers, options.spacing_node_node) == (28.0, 55.0)
    assert options.thoroughness == 1 and options.padding_left == 0.0
    assert payload[0]["width"] == 140.0 and kwargs == {"component_gap": 120.0}
    positions = af.compute_compact_positions(*three_in_a_row())
    assert positions["b"][0] - positions["a"][0] == 140.0 + 55.0


def test_flow_layout_ignores_style_but_inline_group_rejects_it():
    nodes, edges = three_in_a_row()
    plain = af.compute_flow_positions(nodes, edges)
    assert af.compute_flow_positions(nodes, edges, style="fancy") == plain
    with pytest.raises(TypeError):
        af.compute_inline_group_positions(nodes, edges, style="fancy")
    grouped = af.compute_inline_group_positions(nodes, edges)
    assert grouped["a"] == (0.0, 0.0) and grouped["b"] == (168.0, 0.0)


@pytest.mark.parametrize("call", [
    lambda: af.assign_classic_layout((), []),
    lambda: af.compute_flow_positions([], {}),
    lambda: af.find_graph_components("ab", []),
    lambda: af.assign_classic_layout([{"id": "a"}], [], node_sizes=[1, 2]),
    lambda: af.assign_classic_layout([{"id": "a"}], [], layer_padding="wide"),
    lambda: af.assign_classic_layout([{"id": "a"}], [], sweeps="many"),
    lambda: af.assign_classic_layout([{"id": "a"}], [], [], ),
    lambda: af.compute_flow_positions([{"id": "a", "position": None}], []),
    lambda: af.compute_flow_positions([None], []),
])
def test_argument_errors_are_type_errors(call):
    with pytest.raises(TypeError):
        call()


def test_a_node_without_id_is_a_key_error_and_nothing_is_written():
    nodes = [{"id": "a"}, {"name": "x"}]
    with pytest.raises(KeyError):
        af.assign_classic_layout(nodes, [])
    assert "position" not in nodes[0]


def test_find_graph_components():
    nodes = [{"id": i} for i in "abcd"]
    edges = [{"source": "a", "target": "b"}, {"source": "c", "target": "d"},
             {"source": "a", "target": "zz"}]
    parts = af.find_graph_components(nodes, edges)
    assert [[n["id"] for n in ns] for ns, _ in parts] == [["a", "b"], ["c", "d"]]
    assert [es for _, es in parts] == [[edges[0]], [edges[1]]]


def test_components_are_packed_model_gap_apart():
    nodes = [{"id": i} for i in "abcd"]
    edges = [{"source": "a", "target": "b"}, {"source": "c", "target": "d"}]
    positions = af.compute_flow_positions(nodes, edges, model_gap=10)
    assert positions["c"][1] - (positions["a"][1] + 56.0) == 10.0
