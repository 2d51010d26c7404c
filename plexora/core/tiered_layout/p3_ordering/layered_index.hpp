#pragma once
// The dense, index-based form of one layered graph that phases 3 to 5 work on.
//
// Built once per phase from the LGraph (after layering: every segment joins layer k to k + 1),
// it names every node by its index in LGraph::nodes and every segment by its index in
// LGraph::edges. The incident lists keep the order of LGraph::edges, so every walk over them
// visits segments in the graph's edge order. The phases write their results back into the graph;
// the index itself is never kept between phases.

#include <cmath>
#include <string>
#include <vector>

namespace plexora::layout {

class LGraph;

/// One segment by node and port indices.
struct Segment {
    int source = 0;      ///< node index of the source
    int target = 0;      ///< node index of the target
    int sourcePort = 0;  ///< LPort::index of the source port
    int targetPort = 0;  ///< LPort::index of the target port
};

struct LayeredIndex {
    std::vector<const std::string*> ids;  ///< node id per node index (owned by the graph)
    std::vector<char> dummy;              ///< 1 for LONG_EDGE dummies
    std::vector<double> width;            ///< flow-axis extent per node
    std::vector<double> height;           ///< cross-axis extent per node
    std::vector<int> layerOf;             ///< LNode::layer per node
    std::vector<Segment> segments;        ///< LGraph::edges order
    std::vector<std::vector<int>> incoming;  ///< per node: segments whose target it is
    std::vector<std::vector<int>> outgoing;  ///< per node: segments whose source it is
    std::vector<std::vector<int>> layers;    ///< LGraph::layers as node indices, cross order
    std::vector<int> listOf;    ///< per node: the index of the layer list holding it, -1 for none
    std::vector<int> position;  ///< per node: its index in that list (valid when listOf >= 0)

    std::size_t nodeCount() const { return ids.size(); }
    const std::string& id(int node) const { return *ids[static_cast<std::size_t>(node)]; }
    bool isDummy(int node) const { return dummy[static_cast<std::size_t>(node)] != 0; }
};

/// Index of the graph as it stands. Nodes of `layers` that are not in `nodes` cannot occur in a
/// graph built by the engine; they are rejected with std::logic_error.
LayeredIndex indexGraph(const LGraph& graph);

/// Re-reads `listOf` and `position` of the nodes of layer list `layerIndex` after it changed.
void refreshPositions(LayeredIndex& index, std::size_t layerIndex);

/// Position of `node` in layer list `layerIndex`, or -1 when that list does not hold it.
inline int positionIn(const LayeredIndex& index, int node, std::size_t layerIndex)
{
    const auto n = static_cast<std::size_t>(node);
    return index.listOf[n] == static_cast<int>(layerIndex) ? index.position[n] : -1;
}

/// Strict weak order on doubles for sort keys: numbers ascending, NaN after every number and
/// equal to NaN. Sizes and coordinates are not validated, so a NaN can reach a sort key; this
/// keeps such a sort well defined.
inline bool totalLess(double a, double b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

}  // namespace plexora::layout
