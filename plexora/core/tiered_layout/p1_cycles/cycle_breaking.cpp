/*
 * Makes the graph acyclic by picking a node order and flipping edges that run against it. The
 * order and the components are both computed before the first flip, so one reversal cannot
 * influence the decision on a later edge.
 */
#include "core/tiered_layout/p1_cycles/cycle_breaking.hpp"

#include "core/tiered_layout/graph_utils.hpp"

#include <unordered_map>

namespace plexora::layout {

// The edge object stays where it is, so pointers to it remain valid. Call it once per edge: a
// second call would restore the ends but leave both marks set.
void reverseEdge(LGraph& graph, LEdge& edge)
{
    std::swap(edge.source, edge.target);
    edge.reversed = true;
    graph.reversed_originals.set(edge.origin_id, true);
}

void breakCycles(LGraph& graph)
{
    const std::string& strategy = graph.options.cycle_breaking_strategy;
    std::vector<std::string> sequence;
    if (strategy == "INTERACTIVE" && hasUsablePositions(graph))
        sequence = sequenceInteractive(graph);
    else if (strategy == "DEPTH_FIRST")
        sequence = sequenceDepthFirst(graph);
    else
        sequence = sequenceGreedy(graph);

    // The keys are views into the strings of `sequence`, which must stay alive and unchanged while
    // the map is used.
    std::unordered_map<std::string_view, std::size_t> position;  // lookup only
    position.reserve(sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i)
        position[sequence[i]] = i;
    auto positionOf = [&position](const LNode* node) -> std::size_t {
        auto it = position.find(node->id);
        return it == position.end() ? 0 : it->second;
    };
    // An edge between two strongly connected components lies on no cycle: it keeps its
    // direction whatever the sequence says, so an acyclic graph keeps every edge as drawn.
    const Adjacency adj = adjacency(graph.nodes, graph.edges);
    const std::vector<int> component = stronglyConnectedComponents(adj);
    auto componentOf = [&](const LNode* node) {
        auto it = adj.index.find(node->id);
        return it == adj.index.end() ? -1 : component[static_cast<std::size_t>(it->second)];
    };
    for (LEdge* edge : graph.edges) {
        if (componentOf(edge->sourceNode()) != componentOf(edge->targetNode()))
            continue;
        // For a cycle a, b, c in that order, just c to a flips (2 > 0). A self-loop compares equal
        // and stays.
        if (positionOf(edge->sourceNode()) > positionOf(edge->targetNode()))
            reverseEdge(graph, *edge);
    }
}

}  // namespace plexora::layout
