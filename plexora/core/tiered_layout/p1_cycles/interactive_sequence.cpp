// Interactive node sequence: the caller's drawing order, (origin_x, origin_y, id) ascending.
#include "core/tiered_layout/p1_cycles/cycle_breaking.hpp"

#include "core/tiered_layout/graph_utils.hpp"

#include <algorithm>

namespace plexora::layout {

// Sorts a copy of the node pointers by drawn position, leaving graph.nodes in its order, and
// returns the ids whose places in the list breakCycles compares.
std::vector<std::string> sequenceInteractive(const LGraph& graph)
{
    std::vector<const LNode*> sorted(graph.nodes.begin(), graph.nodes.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const LNode* a, const LNode* b) {
        const int byX = compareCoordinates(a->origin_x.value_or(0.0), b->origin_x.value_or(0.0));
        if (byX != 0)
            return byX < 0;
        const int byY = compareCoordinates(a->origin_y.value_or(0.0), b->origin_y.value_or(0.0));
        if (byY != 0)
            return byY < 0;
        // Ids settle equal positions, which also covers nodes without coordinates, since those
        // count as 0.0 on both axes. Nodes sharing the id too keep their graph order through the
        // stable sort.
        return a->id < b->id;
    });
    std::vector<std::string> ids;
    ids.reserve(sorted.size());
    for (const LNode* node : sorted)
        ids.push_back(node->id);
    return ids;
}

}  // namespace plexora::layout
