"""The Python face of the layered layout engine: enumerations, options, records, payload
conversion with Python's own rules, and the layout entry point."""
import math

import pytest

from orvane_ext_plexora.core import tiered_layout as tl


def chain(*ids):
    nodes = [{"id": i} for i in ids]
    edges = [{"id": a + b, "source": a, "target": b} for a, b in zip(ids, ids[1:])]
    return nodes, edges


# ---- enumerations and constants ----

def test_enumeration_members_are_their_own_text():
    assert [m.value for m in tl.Direction] == ["RIGHT", "LEFT", "DOWN", "UP"]
    assert [m.value for m in tl.PortSide] == ["WEST", "EAST"]
    assert [m.value for m in tl.NodeKind] == ["NORMAL", "LONG_EDGE"]
    assert tl.Direction.DOWN == "DOWN"
    assert tl.NodeKind("LONG_EDGE") is tl.NodeKind.LONG_EDGE


@pytest.mark.parametrize("member, transposed, reversed_", [
    ("RIGHT", False, False), ("LEFT", False, True), ("DOWN", True, False), ("UP", True, True)])
def test_direction_flags(member, transposed, reversed_):
    assert tl.Direction[member].is_transposed is transposed
    assert tl.Direction[member].is_reversed is reversed_


def test_constants():
    assert tl.AUTO == "AUTO"
    assert tl.DEFAULT_NODE_WIDTH == 140.0 and tl.DEFAULT_NODE_HEIGHT == 56.0
    assert tl.NETWORK_SIMPLEX_NODE_LIMIT == 400


# ---- options ----

def test_options_defaults_and_resolution():
    options = tl.LayoutOptions()
    assert options.direction is tl.Direction.RIGHT
    assert (options.spacing_node_node, options.spacing_node_node_between_layers,
            options.spacing_edge_edge, options.spacing_edge_node) == (30.0, 60.0, 10.0, 12.0)
    assert (options.padding_left, options.padding_top, options.thoroughness) == (24.0, 24.0, 7)
    resolved = options.resolved()
    assert (resolved.cycle_breaking_strategy, resolved.layering_strategy,
            resolved.crossing_strategy) == ("GREEDY", "NETWORK_SIMPLEX", "LAYER_SWEEP")
    assert options.cycle_breaking_strategy == "AUTO"
    assert resolved.resolved() == resolved
    assert resolved != options


def test_interactive_pins_only_auto_strategies():
    resolved = tl.LayoutOptions(interactive=True, cycle_breaking_strategy="DEPTH_FIRST").resolved()
    assert resolved.cycle_breaking_strategy == "DEPTH_FIRST"
    assert resolved.layering_strategy == resolved.crossing_strategy == "INTERACTIVE"
    assert tl.LayoutOptions(layering_strategy="auto").resolved().layering_strategy == "auto"


def test_options_reject_bad_values_clearly():
    with pytest.raises(ValueError, match="Direction"):
        tl.LayoutOptions(direction="down")
    with pytest.raises(ValueError, match="thoroughness"):
        tl.LayoutOptions(thoroughness=10**30)
    options = tl.LayoutOptions()
    options.direction = "UP"
    assert options.direction is tl.Direction.UP


# ---- records ----

def test_records_built_in_python():
    node = tl.LNode(id="n", width=100.0, height=56.0, x=20.0, y=10.0)
    west = tl.LPort(id="w", node=node, side=tl.PortSide.WEST, index=0, offset=14.0)
    east = tl.LPort(id="e", node=node, side=tl.PortSide.EAST, index=0)
    node.in_ports = [west]
    node.out_ports = [east]
    assert (west.x, west.y, east.x) == (20.0, 24.0, 120.0)
    assert node.cross_center() == 38.0
    assert [p.id for p in node.ports] == ["w", "e"]
    assert not node.is_dummy and tl.LNode(id="d", kind=tl.NodeKind.LONG_EDGE).is_dummy
    assert "node" not in repr(west)
    edge = tl.LEdge(id="s", source=east, target=west, origin_id="o")
    assert edge.source_node is node and edge.bend_points == []


def test_graph_operations_from_python():
    graph = tl.LGraph()
    assert graph.next_id("a") == "a#1" and graph.next_id("b") == "b#2"
    nodes = [tl.LNode(id=i, order=o) for i, o in (("a", 5), ("b", 9), ("c", 7))]
    graph.nodes = nodes
    graph.rebuild_layers()
    assert [n.order for n in nodes] == [0, 2, 1]
    assert [n.id for n in graph.layers[0]] == ["a", "c", "b"]
    assert graph.node_by_id("c") is nodes[2] and graph.node_by_id("zz") is None


def test_graph_records_outlive_the_name_of_their_graph():
    port = tl.build_graph([{"id": "n", "input_ports": 1}], []).nodes[0].in_ports[0]
    assert port.node.id == "n" and port.y == 28.0


# ---- payload conversion ----

def test_ids_are_text_forms_and_edges_compare_them_as_text():
    graph = tl.build_graph([{"id": 5}, {"id": 7.0}, {"id": "7"}],
                           [{"source": "5", "target": 7}, {"source": 5, "target": 7.0}])
    assert [n.id for n in graph.nodes] == ["5", "7.0", "7"]
    assert [(e.source_node.id, e.target_node.id) for e in graph.edges] == [("5", "7"), ("5", "7.0")]


@pytest.mark.parametrize("width, expected", [
    (None, 140.0), (0, 140.0), ("", 140.0), (" 12 ", 12.0), ("1e3", 1000.0), (-5, -5.0)])
def test_sizes_follow_python_truth_and_float(width, expected):
    assert tl.build_graph([{"id": "n", "width": width}], []).nodes[0].width == expected


def test_infinite_and_nan_sizes_are_floats():
    node = tl.build_graph([{"id": "n", "width": "inf", "height": "nan"}], []).nodes[0]
    assert math.isinf(node.width) and math.isnan(node.height)


@pytest.mark.parametrize("raw, count", [(None, 0), (0, 0), (-3, 0), (False, 0), (True, 1), (2, 2)])
def test_port_counts(raw, count):
    assert len(tl.build_graph([{"id": "n", "input_ports": raw}], []).nodes[0].in_ports) == count


def test_port_entries_keep_the_callers_ids_and_offsets():
    node = tl.build_graph([{"id": "n", "output_ports": [10, {"id": "p", "offset": 5}, {"id": ""}]}],
                          []).nodes[0]
    assert [(p.id, p.offset) for p in node.out_ports] == [("n:out:0", 10.0), ("p", 5.0),
                                                          ("n:out:2", 28.0)]


@pytest.mark.parametrize("value, index", [
    (2, 2), ("2", 2), (5, 0), (-1, 0), ("out2", 0), (None, 0), (1.7, 1), ("2.0", 0),
    (float("nan"), 0), (True, 1), (10**30, 0)])
def test_port_positions_use_int_with_fallback_to_the_first_port(value, index):
    graph = tl.build_graph([{"id": "a", "output_ports": 3}, {"id": "b"}],
                           [{"source": "a", "target": "b", "source_port": value}])
    assert graph.edges[0].source.index == index


@pytest.mark.parametrize("node, error", [
    ({"width": 3}, KeyError),
    ({"id": "n", "width": "abc"}, ValueError),
    ({"id": "n", "input_ports": 2.0}, TypeError),
    ({"id": "n", "input_ports": [{"offset": None}]}, TypeError),
    ({"id": "n", "input_ports": 10**30}, ValueError),
])
def test_malformed_nodes_raise(node, error):
    with pytest.raises(error):
        tl.build_graph([node], [])


class _Unclassifiable:
    """An object whose class cannot be read: any isinstance check of it raises."""

    @property
    def __class__(self):
        raise RuntimeError("no class today")


def test_a_port_entry_whose_type_check_fails_raises_that_error():
    with pytest.raises(RuntimeError, match="no class today"):
        tl.build_graph([{"id": "n", "input_ports": [_Unclassifiable()]}], [])
    # Nothing is left pending: the next call works.
    assert len(tl.build_graph([{"id": "n", "input_ports": 1}], []).nodes[0].in_ports) == 1


def test_infinite_port_position_is_an_error():
    with pytest.raises(OverflowError):
        tl.build_graph([{"id": "a"}, {"id": "b"}],
                       [{"source": "a", "target": "b", "source_port": float("inf")}])


def test_edge_ids_generation_and_dropping():
    graph = tl.build_graph([{"id": "a"}, {"id": "b"}, {"id": "c"}],
                           [{"source": "a", "target": "b"}, {"source": "a", "target": "a"},
                            {"source": "a", "target": "zz"}, {"source": "b", "target": "c", "id": 0}])
    assert [e.id for e in graph.edges] == ["e0", "e3"]
    assert list(graph.chains) == ["e0", "e3"]
    assert graph.reversed_originals == {"e0": False, "e3": False}


def test_direction_down_transposes_the_payload():
    graph = tl.build_graph([{"id": "n", "x": 10, "y": 200, "width": 100, "height": 40}], [],
                           tl.LayoutOptions(direction=tl.Direction.DOWN))
    node = graph.nodes[0]
    assert (node.origin_x, node.origin_y, node.width, node.height) == (200.0, 10.0, 40.0, 100.0)
    assert graph.options.layering_strategy == "NETWORK_SIMPLEX"


# ---- components ----

def test_components_return_the_callers_own_mappings():
    nodes = [{"id": "c"}, {"id": "a"}, {"id": "b"}, {"id": "d"}]
    edges = [{"source": "b", "target": "a"}, {"source": "d", "target": "c"},
             {"source": "a", "target": "zz"}]
    parts = tl.weakly_connected_components(nodes, edges)
    assert [([n["id"] for n in ns], es) for ns, es in parts] == [(["c", "d"], [edges[1]]),
                                                                  (["a", "b"], [edges[0]])]
    assert parts[0][0][0] is nodes[0]
    with pytest.raises(KeyError):
        tl.weakly_connected_components([{"name": "x"}], [])


# ---- layout ----

@pytest.mark.parametrize("direction, expected", [
    ("RIGHT", (24.0, 24.0)), ("DOWN", (24.0, 24.0)), ("LEFT", (0.0, 24.0)), ("UP", (24.0, 0.0))])
def test_single_node_per_direction(direction, expected):
    positions, routes = tl.layout([{"id": "n"}], [], tl.LayoutOptions(direction=direction))
    assert positions == {"n": expected} and routes == {}


def test_chain_to_the_right():
    positions, routes = tl.layout(*chain("a", "b", "c"))
    assert positions == {"a": (24.0, 24.0), "b": (224.0, 24.0), "c": (424.0, 24.0)}
    assert routes == {"ab": [(164.0, 52.0), (224.0, 52.0)], "bc": [(364.0, 52.0), (424.0, 52.0)]}


@pytest.mark.parametrize("direction, positions, route", [
    ("LEFT", {"a": (200.0, 24.0), "b": (0.0, 24.0)}, [(200.0, 52.0), (140.0, 52.0)]),
    ("UP", {"a": (24.0, 116.0), "b": (24.0, 0.0)}, [(94.0, 116.0), (94.0, 56.0)]),
])
def test_mirrored_directions(direction, positions, route):
    result = tl.layout(*chain("a", "b"), tl.LayoutOptions(direction=direction))
    assert result == (positions, {"ab": route})


def test_components_are_packed_along_the_cross_axis():
    nodes = [{"id": i, "x": 0, "y": 0} for i in "abcd"]
    edges = [{"source": "a", "target": "b"}, {"source": "c", "target": "d"}]
    positions, routes = tl.layout(nodes, edges)
    assert positions["a"] == (24.0, 24.0) and positions["c"] == (24.0, 160.0)
    # edges without ids keep distinct generated ids across components
    assert sorted(routes) == ["e0", "e1"]
    down, _ = tl.layout(nodes, edges, tl.LayoutOptions(direction="DOWN"))
    assert down["a"][0] == 24.0 and down["c"][0] > down["a"][0]


def test_layout_argument_handling():
    with pytest.raises(TypeError):
        tl.layout([{"id": "a"}])
    with pytest.raises(TypeError):
        tl.layout([], [], None, 80.0)
    with pytest.raises(TypeError):
        tl.layout([], [], component_gap="wide")
    assert tl.layout([], [{"source": "a", "target": "b"}]) == ({}, {})
    positions, _ = tl.layout((n for n in [{"id": "a"}, {"id": "b"}]), iter([]), component_gap=-200)
    assert positions["b"][1] < positions["a"][1] + 56


def test_layout_never_changes_its_inputs():
    nodes, edges = chain("a", "b")
    options = tl.LayoutOptions()
    before = (repr(nodes), repr(edges), repr(options))
    tl.layout(nodes, edges, options)
    assert (repr(nodes), repr(edges), repr(options)) == before


def test_cycles_self_loops_dangling_edges_and_duplicate_ids():
    nodes = [{"id": "a"}, {"id": "b"}, {"id": "c"}, {"id": "c"}]
    edges = [{"id": "ab", "source": "a", "target": "b"}, {"id": "bc", "source": "b", "target": "c"},
             {"id": "ca", "source": "c", "target": "a"}, {"id": "aa", "source": "a", "target": "a"},
             {"id": "ax", "source": "a", "target": "x"}]
    positions, routes = tl.layout(nodes, edges)
    assert sorted(positions) == ["a", "b", "c"]
    assert sorted(routes) == ["ab", "bc"]


def test_phases_can_be_run_one_by_one():
    graph = tl.build_graph(*chain("a", "b", "c"))
    tl.break_cycles(graph)
    tl.assign_layers(graph)
    assert [[n.id for n in layer] for layer in graph.layers] == [["a"], ["b"], ["c"]]
    tl.reduce_crossings(graph)
    tl.place_nodes(graph)
    tl.route_edges(graph)
    assert tl.graph_extent(graph)[0] == 564.0
    assert tl.node_positions(graph)["b"] == (224.0, 24.0)


def test_long_edges_get_dummies_named_after_the_edge():
    nodes = [{"id": "s", "x": 0, "y": 0}, {"id": "m", "x": 100, "y": 0}, {"id": "t", "x": 200, "y": 100}]
    edges = [{"id": "e0", "source": "s", "target": "t"}, {"source": "s", "target": "m"},
             {"source": "m", "target": "t"}]
    graph = tl.build_graph(nodes, edges, tl.LayoutOptions(layering_strategy="LONGEST_PATH"))
    tl.break_cycles(graph)
    tl.assign_layers(graph)
    dummy = graph.nodes[3]
    assert (dummy.id, dummy.origin_x, dummy.origin_y) == ("dummy:e0#1", 100.0, 50.0)
    assert [s.id for s in graph.chains["e0"]] == ["e0:seg#2", "e0:seg#3"]


def test_records_refuse_missing_links():
    node = tl.LNode(id="n")
    port = tl.LPort(id="p", node=node, side=tl.PortSide.EAST, index=0)
    with pytest.raises(TypeError):
        tl.LPort(id="p", node=None, side=tl.PortSide.EAST, index=0)
    with pytest.raises(TypeError):
        tl.LEdge(id="e", source=port, target=None, origin_id="e")
    with pytest.raises(TypeError):
        tl.LGraph(nodes=[node, None])
    graph = tl.LGraph()
    with pytest.raises(TypeError):
        graph.edges = [None]
    with pytest.raises(TypeError):
        node.in_ports = [port, None]
