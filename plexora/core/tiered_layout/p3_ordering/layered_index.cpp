/*
 * Flattens the pointer-based graph into arrays addressed by node number, so ordering code can work
 * without touching the graph. indexGraph copies node data, turns edges into numbered segments
 * listed at both ends, then fills the layer lists. refreshPositions keeps the reverse lookup from
 * node to list and place in step, and must run again whenever a list is reordered.
 */
#include "core/tiered_layout/p3_ordering/layered_index.hpp"

#include "core/tiered_layout/layout_graph.hpp"

#include <stdexcept>

namespace plexora::layout {

namespace {

// The negative test comes before the cast and the range test before the subscript. Comparing
// pointers also catches a stale index that is in range but names another node.
int checkedIndex(const LGraph& graph, const LNode* node)
{
    const int i = node->index;
    if (i < 0 || static_cast<std::size_t>(i) >= graph.nodes.size()
        || graph.nodes[static_cast<std::size_t>(i)] != node)
        throw std::logic_error("layered graph: node '" + node->id + "' is not in the node list");
    return i;
}

}  // namespace

LayeredIndex indexGraph(const LGraph& graph)
{
    LayeredIndex index;
    const std::size_t n = graph.nodes.size();
    index.ids.reserve(n);
    index.dummy.reserve(n);
    index.width.reserve(n);
    index.height.reserve(n);
    index.layerOf.reserve(n);
    for (const LNode* node : graph.nodes) {
        // Stores the address, not the text, so the index must not outlive the graph's nodes.
        index.ids.push_back(&node->id);
        index.dummy.push_back(node->isDummy() ? 1 : 0);
        index.width.push_back(node->width);
        index.height.push_back(node->height);
        index.layerOf.push_back(node->layer);
    }
    index.incoming.assign(n, {});
    index.outgoing.assign(n, {});
    index.segments.reserve(graph.edges.size());
    for (const LEdge* edge : graph.edges) {
        Segment seg;
        seg.source = checkedIndex(graph, edge->sourceNode());
        seg.target = checkedIndex(graph, edge->targetNode());
        seg.sourcePort = edge->source->index;
        seg.targetPort = edge->target->index;
        // The number is taken before the push, so it equals the segment's slot; both adjacency
        // lists therefore hold ascending numbers in edge order.
        const int s = static_cast<int>(index.segments.size());
        index.segments.push_back(seg);
        index.outgoing[static_cast<std::size_t>(seg.source)].push_back(s);
        index.incoming[static_cast<std::size_t>(seg.target)].push_back(s);
    }
    // A node found in no layer keeps list -1, which tells its position 0 apart from a real first
    // place.
    index.listOf.assign(n, -1);
    index.position.assign(n, 0);
    index.layers.reserve(graph.layers.size());
    for (const auto& layer : graph.layers) {
        std::vector<int> members;
        members.reserve(layer.size());
        for (const LNode* node : layer)
            members.push_back(checkedIndex(graph, node));
        index.layers.push_back(std::move(members));
        refreshPositions(index, index.layers.size() - 1);
    }
    return index;
}

// Rewrites entries only for nodes now in the list, which suffices for a permutation; a node taken
// out would keep its old entry. If list 2 holds 7, 4, then node 4 gets list 2, position 1.
void refreshPositions(LayeredIndex& index, std::size_t layerIndex)
{
    const std::vector<int>& layer = index.layers[layerIndex];
    for (std::size_t pos = 0; pos < layer.size(); ++pos) {
        const auto node = static_cast<std::size_t>(layer[pos]);
        index.listOf[node] = static_cast<int>(layerIndex);
        index.position[node] = static_cast<int>(pos);
    }
}

}  // namespace plexora::layout
