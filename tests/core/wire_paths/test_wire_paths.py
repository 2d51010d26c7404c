"""The route store as Python callers use it: keys, validity, copies and whole replacement."""

import math

import pytest

from orvane_ext_plexora.core import wire_paths

KEY = wire_paths.pipe_key("a", "out", "b", "in")
OTHER = wire_paths.pipe_key("b", "out", "c", "in")
ROUTE = [(0.0, 0.0), (50.0, 0.0), (50.0, 80.0), (100.0, 80.0)]


@pytest.fixture
def store():
    return wire_paths.RouteStore()


def test_pipe_key_keeps_its_four_texts_in_order():
    assert wire_paths.pipe_key("n1", "out", "n2", "in") == ("n1", "out", "n2", "in")


@pytest.mark.parametrize("position", range(4))
@pytest.mark.parametrize("bad", [None, 3])
def test_pipe_key_names_the_parameter_that_is_not_text(position, bad):
    args = ["a", "out", "b", "in"]
    args[position] = bad
    names = ["output_node_id", "output_port", "input_node_id", "input_port"]
    with pytest.raises(TypeError, match=names[position]):
        wire_paths.pipe_key(*args)


@pytest.mark.parametrize(
    "a, b, tol, expected",
    [
        ((0, 0), (0.75, -0.75), None, True),
        ((0, 0), (0.76, 0), None, False),
        ([1, 2], (1, 2.05), 0.05, True),
        ((0, 0), (0, 0.051), 0.05, False),
        ((math.nan, 0), (math.nan, 0), None, False),
    ],
)
def test_close_compares_each_axis_inclusively_and_never_matches_nan(a, b, tol, expected):
    result = wire_paths._close(a, b) if tol is None else wire_paths._close(a, b, tol)
    assert result is expected


def test_a_stored_route_is_returned_as_a_copy_while_its_ends_stay(store):
    store.put(KEY, ROUTE, (10, 20), [30, 40])
    route = store.get_if_valid(KEY, (10.75, 19.25), (30, 40))
    assert route == ROUTE
    route.append((1.0, 1.0))
    assert store.get_if_valid(KEY, (10, 20), (30, 40)) == ROUTE


def test_changing_the_callers_list_after_put_does_not_reach_the_store(store):
    points = list(ROUTE)
    store.put(KEY, points, (0, 0), (0, 0))
    points.clear()
    assert store.get_if_valid(KEY, (0, 0), (0, 0)) == ROUTE


@pytest.mark.parametrize("src, dst", [((10.76, 20), (30, 40)), ((10, 20), (30, 39.2)), ((math.nan, 20), (30, 40))])
def test_a_moved_end_drops_the_route_for_good(store, src, dst):
    store.put(KEY, ROUTE, (10, 20), (30, 40))
    assert store.get_if_valid(KEY, src, dst) is None
    assert store.get_if_valid(KEY, (10, 20), (30, 40)) is None
    assert store._routes == {}


def test_a_missing_key_gives_nothing_and_changes_nothing(store):
    store.put(KEY, ROUTE, (0, 0), (0, 0))
    assert store.get_if_valid(OTHER, (0, 0), (0, 0)) is None
    assert list(store._routes) == [KEY]


@pytest.mark.parametrize("points", [[], [(1, 2)]])
def test_put_with_fewer_than_two_points_removes_the_entry(store, points):
    store.put(KEY, ROUTE, (0, 0), (0, 0))
    store.put(KEY, points, (0, 0), (0, 0))
    assert store._routes == {}


@pytest.mark.parametrize(
    "points, src, dst",
    [
        (tuple(ROUTE), (0, 0), (0, 0)),
        ([(0, 0), "ab"], (0, 0), (0, 0)),
        ([(0, 0), (1, 2, 3)], (0, 0), (0, 0)),
        (ROUTE, (0,), (0, 0)),
        (ROUTE, (0, 0), None),
        (ROUTE, (0, 0), ("x", 1)),
    ],
)
def test_put_rejects_malformed_values_and_keeps_the_old_route(store, points, src, dst):
    store.put(KEY, ROUTE, (0, 0), (0, 0))
    with pytest.raises(TypeError):
        store.put(KEY, points, src, dst)
    assert store.get_if_valid(KEY, (0, 0), (0, 0)) == ROUTE


def test_discard_and_clear_remove_entries_and_tolerate_missing_keys(store):
    store.put(KEY, ROUTE, (0, 0), (0, 0))
    store.put(OTHER, ROUTE, (0, 0), (0, 0))
    store.discard(KEY)
    store.discard(KEY)
    assert list(store._routes) == [OTHER]
    store.clear()
    assert store._routes == {}


def test_replace_all_keeps_the_later_of_two_equal_keys(store):
    store.put(OTHER, ROUTE, (0, 0), (0, 0))
    first = wire_paths.StoredRoute(ROUTE, (0, 0), (0, 0))
    second = wire_paths.StoredRoute([(1, 1), (2, 2)], (5, 5), (6, 6))
    store.replace_all([(KEY, first), (KEY, second)])
    assert list(store._routes) == [KEY]
    assert store.get_if_valid(KEY, (5, 5), (6, 6)) == [(1.0, 1.0), (2.0, 2.0)]


def test_replace_all_with_nothing_empties_the_store(store):
    store.put(KEY, ROUTE, (0, 0), (0, 0))
    store.replace_all([])
    assert store._routes == {}


@pytest.mark.parametrize("bad_item", [(KEY,), "ab", (KEY, "not a route"), (("a", "b"), None)])
def test_replace_all_with_a_malformed_item_keeps_the_old_contents(store, bad_item):
    store.put(KEY, ROUTE, (0, 0), (0, 0))
    good = (OTHER, wire_paths.StoredRoute(ROUTE, (0, 0), (0, 0)))
    with pytest.raises(TypeError):
        store.replace_all([good, bad_item])
    assert list(store._routes) == [KEY]


def test_stored_route_needs_all_three_fields():
    with pytest.raises(TypeError):
        wire_paths.StoredRoute(ROUTE, (0, 0))
    route = wire_paths.StoredRoute(points=ROUTE, src_pos=[1, 2], dst_pos=(3, 4))
    assert (route.points, route.src_pos, route.dst_pos) == (ROUTE, (1.0, 2.0), (3.0, 4.0))


def test_the_module_store_and_its_tolerance():
    assert isinstance(wire_paths.STORE, wire_paths.RouteStore)
    assert wire_paths._POS_TOL == 0.75
    assert wire_paths.logger.name == "orvane_ext_plexora.core.wire_paths"
