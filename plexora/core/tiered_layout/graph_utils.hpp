#pragma once
// Small graph functions shared by several phases and by the driver.

#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/payload.hpp"

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

namespace plexora::layout {

/// True when at least two nodes have both origins and some later one differs exactly from the
/// first one's pair (nodes all on one point are not usable).
bool hasUsablePositions(const LGraph& graph);

/// Three-way comparison of caller coordinates for the interactive sorts: numeric order, with
/// NaN after every number and equal to NaN, so a NaN coordinate cannot break the sort's order.
int compareCoordinates(double a, double b);

/// Per-row lists of node positions stored in one flat array (compressed rows).
class IndexLists {
public:
    IndexLists() = default;
    /// `rows` rows; row r holds the `second` of every pair whose `first` is r, in pair order.
    IndexLists(std::size_t rows, const std::vector<std::pair<int, int>>& pairs);
    std::span<const int> operator[](std::size_t row) const
    {
        return {m_items.data() + m_start[row], m_items.data() + m_start[row + 1]};
    }
    std::size_t size() const { return m_start.empty() ? 0 : m_start.size() - 1; }

private:
    std::vector<std::size_t> m_start;
    std::vector<int> m_items;
};

/// Index-based successor/predecessor lists. `index` maps an id to its position in the given
/// node list (a repeated id: the later position); its keys view the nodes' ids. Edges touching a
/// node outside the list and self-loops are skipped; parallel edges repeat their entries; lists
/// are in edge order.
struct Adjacency {
    std::unordered_map<std::string_view, int> index;  // lookup only
    IndexLists successors;
    IndexLists predecessors;
};
Adjacency adjacency(const std::vector<LNode*>& nodes, const std::vector<LEdge*>& edges);

/// Strongly connected component of every node index of `adj` (Tarjan's algorithm, iterative).
/// Two nodes share a number exactly when each reaches the other, so an edge lies on a directed
/// cycle only when both its ends share one; the numbers themselves carry no order.
std::vector<int> stronglyConnectedComponents(const Adjacency& adj);

/// Kahn's order with a FIFO queue: sources in node order, released nodes in edge order; nodes on
/// or behind cycles follow in ascending node order. Each node exactly once.
std::vector<LNode*> topologicalOrder(const LGraph& graph);

/// One weakly connected component of a payload, as positions into the caller's sequences:
/// member nodes in input order (a repeated id counts once, at its last occurrence) and the edges
/// whose both ends are members, in input order (self-loops included).
struct Component {
    std::vector<std::size_t> nodes;
    std::vector<std::size_t> edges;
};
/// Components in the order of their first node. Edges naming a missing node are in none.
/// Linear in nodes plus edges.
std::vector<Component> weaklyConnectedComponents(const std::vector<std::string>& nodeIds,
                                                 const std::vector<std::string>& edgeSources,
                                                 const std::vector<std::string>& edgeTargets);
std::vector<Component> weaklyConnectedComponents(const std::vector<NodeInput>& nodes,
                                                 const std::vector<EdgeInput>& edges);

}  // namespace plexora::layout
