// Depth-first node sequence: reverse postorder of an iterative search, roots in node order,
// successors in edge order. Back edges (to a node still on the stack) point backwards in it.
#include "core/tiered_layout/p1_cycles/cycle_breaking.hpp"

#include "core/tiered_layout/graph_utils.hpp"

namespace plexora::layout {

std::vector<std::string> sequenceDepthFirst(const LGraph& graph)
{
    const Adjacency adj = adjacency(graph.nodes, graph.edges);
    const std::size_t n = graph.nodes.size();
    enum : char { Unvisited, OnStack, Finished };
    std::vector<char> state(n, Unvisited);
    std::vector<int> postorder;
    postorder.reserve(n);
    std::vector<std::pair<int, std::size_t>> stack;  // (node, cursor into its successors)
    for (std::size_t root = 0; root < n; ++root) {
        if (state[root] != Unvisited)
            continue;
        state[root] = OnStack;
        stack.emplace_back(static_cast<int>(root), 0);
        while (!stack.empty()) {
            auto& [v, cursor] = stack.back();
            const auto& successors = adj.successors[static_cast<std::size_t>(v)];
            while (cursor < successors.size() &&
                   state[static_cast<std::size_t>(successors[cursor])] != Unvisited)
                ++cursor;
            if (cursor < successors.size()) {
                const int w = successors[cursor];
                state[static_cast<std::size_t>(w)] = OnStack;
                stack.emplace_back(w, 0);  // invalidates v/cursor; not used after this
            } else {
                state[static_cast<std::size_t>(v)] = Finished;
                postorder.push_back(v);
                stack.pop_back();
            }
        }
    }
    std::vector<std::string> ids;
    ids.reserve(n);
    for (auto it = postorder.rbegin(); it != postorder.rend(); ++it)
        ids.push_back(graph.nodes[static_cast<std::size_t>(*it)]->id);
    return ids;
}

}  // namespace plexora::layout
