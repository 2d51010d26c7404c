/*
 * Gives each node a layer along the flow and prepares the graph for work layer by layer.
 * assignLayers runs one strategy, shifts the numbers to start at 0, splits long edges and regroups
 * the nodes. Longest path and the interactive repair read predecessor layers through
 * PredecessorMap, which holds node pointers rather than layer values, so a topological walk sees
 * the layers it has just written.
 */
#include "core/tiered_layout/p2_layering/layer_assignment.hpp"

#include "core/tiered_layout/graph_utils.hpp"
#include "core/tiered_layout/p2_layering/long_edge_splitter.hpp"
#include "core/tiered_layout/p2_layering/network_simplex.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace plexora::layout {

namespace {

// Predecessors per node id (nodes sharing an id share one list), one entry per edge.
class PredecessorMap {
public:
    explicit PredecessorMap(const LGraph& graph)
    {
        m_slot.reserve(graph.nodes.size());
        // The size is read before the insertion, so distinct ids get slots 0, 1, 2 and so on; a
        // repeated id changes nothing.
        for (const LNode* node : graph.nodes)
            m_slot.try_emplace(node->id, m_slot.size());
        m_lists.resize(m_slot.size());
        for (const LEdge* edge : graph.edges) {
            auto it = m_slot.find(edge->targetNode()->id);
            if (it != m_slot.end())
                m_lists[it->second].push_back(edge->sourceNode());
        }
    }

    /// Largest predecessor layer plus 1, or none without predecessors.
    std::optional<int> nextLayer(const LNode& node) const
    {
        // Throws std::out_of_range for a node whose id was not in the graph at construction.
        const auto& list = m_lists[m_slot.at(node.id)];
        if (list.empty())
            return std::nullopt;
        int highest = list.front()->layer;
        for (const LNode* pred : list)
            highest = std::max(highest, pred->layer);
        return highest + 1;
    }

private:
    std::unordered_map<std::string_view, std::size_t> m_slot;  // lookup only
    std::vector<std::vector<const LNode*>> m_lists;
};

}  // namespace

void layerLongestPath(LGraph& graph)
{
    for (LNode* node : graph.nodes)
        node->layer = 0;
    const PredecessorMap predecessors(graph);
    // Topological order settles predecessors first: with edges a to b, b to c and a to c, node c
    // gets 1 + 1 = 2.
    for (LNode* node : topologicalOrder(graph))
        node->layer = predecessors.nextLayer(*node).value_or(0);
}

void layerInteractive(LGraph& graph)
{
    std::vector<LNode*> sorted(graph.nodes);
    std::stable_sort(sorted.begin(), sorted.end(), [](const LNode* a, const LNode* b) {
        const int byX = compareCoordinates(a->origin_x.value_or(0.0), b->origin_x.value_or(0.0));
        return byX != 0 ? byX < 0 : a->id < b->id;
    });
    int layer = 0;
    std::optional<double> bandEnd;
    for (LNode* node : sorted) {
        const double x = node->origin_x.value_or(0.0);
        if (!bandEnd) {
            bandEnd = x + node->width;
        } else if (x >= *bandEnd) {
            ++layer;
            bandEnd = x + node->width;
        } else {
            bandEnd = std::max(*bandEnd, x + node->width);
        }
        node->layer = layer;
    }
    // Repair: push every node past its predecessors, in topological order.
    const PredecessorMap predecessors(graph);
    for (LNode* node : topologicalOrder(graph)) {
        // The maximum can only raise a layer, so a node drawn far enough ahead keeps its band.
        if (const auto next = predecessors.nextLayer(*node))
            node->layer = std::max(node->layer, *next);
    }
}

void normaliseLayers(LGraph& graph)
{
    if (graph.nodes.empty())
        return;
    int lowest = graph.nodes.front()->layer;
    for (const LNode* node : graph.nodes)
        lowest = std::min(lowest, node->layer);
    if (lowest != 0) {
        for (LNode* node : graph.nodes)
            node->layer -= lowest;
    }
}

void assignLayers(LGraph& graph)
{
    const std::string& strategy = graph.options.layering_strategy;
    if (strategy == "INTERACTIVE" && hasUsablePositions(graph))
        layerInteractive(graph);
    else if (strategy == "NETWORK_SIMPLEX" && graph.nodes.size() <= kNetworkSimplexNodeLimit)
        layerNetworkSimplex(graph);
    else
        layerLongestPath(graph);
    normaliseLayers(graph);
    // Dummies take their layers from the edge's ends and join `nodes`, so splitting must follow
    // layering and precede the regrouping that has to include them.
    insertDummyNodes(graph);
    graph.rebuildLayers();
}

}  // namespace plexora::layout
