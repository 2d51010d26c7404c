#pragma once
// Small graph functions shared by several phases and by the driver.

#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/payload.hpp"

#include <cstddef>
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

/// Index-based successor/predecessor lists. `index` maps an id to its position in the given
/// node list (a repeated id: the later position). Edges touching a node outside the list and
/// self-loops are skipped; parallel edges repeat their entries; lists are in edge order.
struct Adjacency {
    std::unordered_map<std::string, int> index;  // lookup only
    std::vector<std::vector<int>> successors;
    std::vector<std::vector<int>> predecessors;
};
Adjacency adjacency(const std::vector<LNode*>& nodes, const std::vector<LEdge*>& edges);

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
