/*
 * Computes y by stacking each layer and then repeatedly pulling nodes towards the mean centre of
 * their neighbours. Each round ends in packLayerOverlaps, so the next one starts from separated
 * nodes.
 */
#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/p4_placement/cross_placement.hpp"

namespace plexora::layout {

namespace {

constexpr int kSimpleRounds = 4;

}  // namespace

void placeSimpleY(LGraph& graph)
{
    graph.reindex();
    const LayoutOptions& options = graph.options;
    for (const auto& layer : graph.layers) {
        double cursor = options.padding_top;
        for (LNode* node : layer) {
            node->y = cursor;
            const double span = node->isDummy() ? 0.0 : node->height;
            // The spacing depends on this node alone, not on the pair; the stack is only a
            // starting position, and the packing applies the pairwise clearance.
            const double spacing = node->isDummy() ? options.spacing_edge_edge : options.spacing_node_node;
            cursor += span + spacing;
        }
    }
    // Per node index: its incoming, then its outgoing segments, in edge order.
    std::vector<std::vector<const LEdge*>> incident(graph.nodes.size());
    for (const LEdge* edge : graph.edges)
        incident[static_cast<std::size_t>(edge->targetNode()->index)].push_back(edge);
    for (const LEdge* edge : graph.edges)
        incident[static_cast<std::size_t>(edge->sourceNode()->index)].push_back(edge);

    for (int round = 0; round < kSimpleRounds; ++round) {
        for (const auto& layer : graph.layers) {
            for (LNode* node : layer) {
                const auto& edges = incident[static_cast<std::size_t>(node->index)];
                // A node without edges has no mean to move to and would divide by zero, so it
                // keeps its y until the packing.
                if (edges.empty())
                    continue;
                double sum = 0.0;
                for (const LEdge* edge : edges) {
                    const LNode* other =
                        edge->targetNode() == node ? edge->sourceNode() : edge->targetNode();
                    sum += other->crossCenter();
                }
                // Written in place, so nodes visited later in the round already see this position.
                // Neighbour centres 40 and 80 with a height of 20 give y 50.
                node->y = sum / static_cast<double>(edges.size()) - node->height / 2.0;
            }
        }
        packLayerOverlaps(graph);
    }
}

}  // namespace plexora::layout
