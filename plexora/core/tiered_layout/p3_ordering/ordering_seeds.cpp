/*
 * Reorders the layer lists in place by a key that ignores their current order: a depth-first visit
 * rank, or given coordinates. Each seed only builds a comparator and hands it to one shared
 * helper, which sorts each list and re-reads its positions, so lists and positions agree again on
 * return.
 */
#include "core/tiered_layout/p3_ordering/ordering_seeds.hpp"

#include <algorithm>

namespace plexora::layout {

namespace {

void sortLayersBy(LayeredIndex& index, const auto& less)
{
    for (std::size_t i = 0; i < index.layers.size(); ++i) {
        std::sort(index.layers[i].begin(), index.layers[i].end(), less);
        // Without this, positionIn would keep answering with the places from before the sort.
        refreshPositions(index, i);
    }
}

}  // namespace

void seedDepthFirst(LayeredIndex& index)
{
    std::vector<int> roots;
    for (const std::vector<int>& layer : index.layers) {
        // Sorts a copy, so that the ranks do not depend on the order in which the layer came in.
        std::vector<int> sorted(layer);
        std::sort(sorted.begin(), sorted.end());
        roots.insert(roots.end(), sorted.begin(), sorted.end());
    }
    std::vector<int> rank(index.nodeCount(), 0);
    std::vector<char> visited(index.nodeCount(), 0);
    int counter = 0;
    std::vector<int> stack;
    std::vector<int> successors;
    for (int root : roots) {
        if (visited[static_cast<std::size_t>(root)])
            continue;
        stack.assign(1, root);
        while (!stack.empty()) {
            const int current = stack.back();
            stack.pop_back();
            // Nodes are marked when popped, not when pushed, so one node can be on the stack more
            // than once. With edges 0-1, 0-2 and 1-2, node 2 is pushed by 0 and again by 1; the
            // upper copy gets rank 2 and the lower one is dropped here.
            if (visited[static_cast<std::size_t>(current)])
                continue;
            visited[static_cast<std::size_t>(current)] = 1;
            rank[static_cast<std::size_t>(current)] = counter++;
            successors.clear();
            for (int s : index.outgoing[static_cast<std::size_t>(current)])
                successors.push_back(index.segments[static_cast<std::size_t>(s)].target);
            // Descending index, so that the smallest index is on top of the stack.
            std::stable_sort(successors.begin(), successors.end(), [](int a, int b) { return b < a; });
            for (int successor : successors)
                if (!visited[static_cast<std::size_t>(successor)])
                    stack.push_back(successor);
        }
    }
    sortLayersBy(index, [&](int a, int b) {
        const int ra = rank[static_cast<std::size_t>(a)];
        const int rb = rank[static_cast<std::size_t>(b)];
        return ra != rb ? ra < rb : a < b;
    });
}

void seedInteractive(LayeredIndex& index, const std::vector<std::optional<double>>& originX,
                     const std::vector<std::optional<double>>& originY)
{
    sortLayersBy(index, [&](int a, int b) {
        const auto ua = static_cast<std::size_t>(a);
        const auto ub = static_cast<std::size_t>(b);
        const double ya = originY[ua].value_or(0.0);
        const double yb = originY[ub].value_or(0.0);
        // Testing both directions tells a tie from a difference even for NaN: two NaN values tie
        // and fall through to x, while NaN against a number sorts last.
        if (totalLess(ya, yb) || totalLess(yb, ya))
            return totalLess(ya, yb);
        const double xa = originX[ua].value_or(0.0);
        const double xb = originX[ub].value_or(0.0);
        if (totalLess(xa, xb) || totalLess(xb, xa))
            return totalLess(xa, xb);
        // Ids compare as text, so "n10" comes before "n2".
        return index.id(a) < index.id(b);
    });
}

}  // namespace plexora::layout
