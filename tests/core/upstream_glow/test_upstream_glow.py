"""Python face of the influence module: the dimmed colour, node ids, and no-node calls."""

import pytest

from orvane_ext_plexora.core import upstream_glow


class Node:
    def __init__(self, ident):
        self._ident = ident

    def id(self):
        return self._ident


class PlainId:
    def __init__(self, ident):
        self.id = ident


def test_dimmed_selection_colour():
    assert upstream_glow.dim_selected_border_color() == (198, 161, 32, 165)
    assert upstream_glow._INFLUENCE_ATTR == "_plx_influence_highlight"


@pytest.mark.parametrize("node, expected", [
    (None, None), (Node("abc"), "abc"), (Node(""), None), (Node(0), None), (Node(42), "42"),
    (PlainId(7), "7"), (PlainId(None), None), (object(), None),
])
def test_node_id(node, expected):
    assert upstream_glow.node_id(node) == expected


def test_no_node_does_nothing():
    assert upstream_glow.collect_upstream_nodes(None) == []
    assert upstream_glow.apply_upstream_influence_highlight(None) == []
    assert upstream_glow.clear_influence_highlights(None) is None
    assert upstream_glow.clear_influence_highlights([]) is None
    assert upstream_glow.set_upstream_glow_highlight(None, True) is None
    assert upstream_glow.paint_influence_highlight(None, None) is None


class NoTruth:
    def __bool__(self):
        raise ZeroDivisionError("no truth value")


def test_a_truth_test_that_raises_reaches_the_caller():
    # Python's own `if not value` raises here; the error must not stay behind, set but unreported.
    with pytest.raises(ZeroDivisionError, match="no truth value"):
        upstream_glow.node_id(Node(NoTruth()))
    with pytest.raises(ZeroDivisionError, match="no truth value"):
        upstream_glow.set_upstream_glow_highlight(None, NoTruth())
    assert upstream_glow.node_id(Node("after")) == "after"
