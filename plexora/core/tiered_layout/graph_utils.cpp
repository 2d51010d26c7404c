/*
 * Provides coordinate comparison and graph traversals for the layout code. adjacency turns node
 * and edge lists into compact index lists; topologicalOrder builds them for itself, while
 * stronglyConnectedComponents expects them from its caller. weaklyConnectedComponents works on
 * plain ids instead, which lets layout split a payload before any LGraph is built. The traversals
 * keep their own stacks or queues instead of recursing, so a long chain of nodes does not use up
 * the call stack.
 */
#include "core/tiered_layout/graph_utils.hpp"

#include <algorithm>
#include <cmath>

namespace plexora::layout {

int compareCoordinates(double a, double b)
{
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    // NaN sorts after every number and equals itself: (NaN, 3) gives 1, (3, NaN) gives -1 and
    // (NaN, NaN) gives 0. Plain "<" would make NaN look equal to everything, which is not a
    // consistent order for sorting.
    if (aNan || bNan)
        return aNan == bNan ? 0 : (aNan ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

// True once two nodes with both coordinates set stand at different points. Nodes lacking a
// coordinate are ignored, and a graph with one placed node, or with all of them on the same spot,
// gives false.
bool hasUsablePositions(const LGraph& graph)
{
    const LNode* first = nullptr;
    for (const LNode* node : graph.nodes) {
        if (!node->origin_x || !node->origin_y)
            continue;
        if (!first) {
            first = node;
            continue;
        }
        // Comparing with the first placed node is enough: if any two points differ, at least one
        // of them differs from the first.
        if (*node->origin_x != *first->origin_x || *node->origin_y != *first->origin_y)
            return true;
    }
    return false;
}

// Stores all rows in one array, with row r occupying m_start[r] up to m_start[r + 1]. For 3 rows
// and pairs (0,5), (2,7), (0,6), counting gives {0, 2, 0, 1}, summing gives {0, 2, 2, 3}, and the
// items become {5, 6, 7}; row 1 is empty. Row numbers must lie in 0 to rows - 1, as they are not
// checked.
IndexLists::IndexLists(std::size_t rows, const std::vector<std::pair<int, int>>& pairs)
    : m_start(rows + 1, 0)
    , m_items(pairs.size())
{
    for (const auto& [row, item] : pairs)
        ++m_start[static_cast<std::size_t>(row) + 1];
    for (std::size_t r = 0; r < rows; ++r)
        m_start[r + 1] += m_start[r];
    // A separate write position per row, so that m_start stays intact. Pairs of the same row keep
    // their order.
    std::vector<std::size_t> fill(m_start.begin(), m_start.end() - 1);
    for (const auto& [row, item] : pairs)
        m_items[fill[static_cast<std::size_t>(row)]++] = item;
}

Adjacency adjacency(const std::vector<LNode*>& nodes, const std::vector<LEdge*>& edges)
{
    Adjacency result;
    result.index.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        result.index[nodes[i]->id] = static_cast<int>(i);
    std::vector<std::pair<int, int>> forward;
    forward.reserve(edges.size());
    for (const LEdge* edge : edges) {
        auto s = result.index.find(edge->sourceNode()->id);
        auto t = result.index.find(edge->targetNode()->id);
        // Drops edges that leave the given node list as well as self-loops. Parallel edges stay,
        // each as an entry of its own in both directions.
        if (s == result.index.end() || t == result.index.end() || s->second == t->second)
            continue;
        forward.emplace_back(s->second, t->second);
    }
    std::vector<std::pair<int, int>> backward;
    backward.reserve(forward.size());
    for (const auto& [s, t] : forward)
        backward.emplace_back(t, s);
    result.successors = IndexLists(nodes.size(), forward);
    result.predecessors = IndexLists(nodes.size(), backward);
    return result;
}

// Tarjan's algorithm with `calls` standing in for recursion. A component is numbered only after
// those it leads to, so an edge between two components always goes from the higher number to the
// lower. For 0→1, 1→2, 2→1 the nodes 1 and 2 get component 0 and node 0 gets 1.
std::vector<int> stronglyConnectedComponents(const Adjacency& adj)
{
    const std::size_t n = adj.successors.size();
    constexpr int kUnvisited = -1;
    std::vector<int> component(n, kUnvisited);
    std::vector<int> index(n, kUnvisited);
    std::vector<int> lowLink(n, 0);
    std::vector<char> onStack(n, 0);
    std::vector<int> stack;
    std::vector<std::pair<int, std::size_t>> calls;  // (node, cursor into its successors)
    int nextIndex = 0;
    int nextComponent = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (index[root] != kUnvisited)
            continue;
        calls.emplace_back(static_cast<int>(root), 0);
        while (!calls.empty()) {
            const int v = calls.back().first;
            const auto sv = static_cast<std::size_t>(v);
            // True only on the first visit; when a node is resumed after a child, it already has
            // an index.
            if (calls.back().second == 0 && index[sv] == kUnvisited) {
                index[sv] = lowLink[sv] = nextIndex++;
                stack.push_back(v);
                onStack[sv] = 1;
            }
            const auto successors = adj.successors[sv];
            bool descended = false;
            while (calls.back().second < successors.size()) {
                // The cursor moves on before descending, so the node resumes at its next
                // successor. It is read through calls.back() each time because emplace_back can
                // reallocate the vector.
                const auto sw = static_cast<std::size_t>(successors[calls.back().second++]);
                if (index[sw] == kUnvisited) {
                    calls.emplace_back(static_cast<int>(sw), 0);
                    descended = true;
                    break;
                }
                // A visited node that has left the stack belongs to a finished component and must
                // not lower the link.
                if (onStack[sw])
                    lowLink[sv] = std::min(lowLink[sv], index[sw]);
            }
            if (descended)
                continue;
            calls.pop_back();
            if (!calls.empty()) {
                const auto parent = static_cast<std::size_t>(calls.back().first);
                // Does what returning from a recursive call would do: the parent takes over the
                // lowest index its child could reach.
                lowLink[parent] = std::min(lowLink[parent], lowLink[sv]);
            }
            // Nothing older is reachable from v, so v and whatever lies above it on the stack form
            // one component.
            if (lowLink[sv] == index[sv]) {
                int w = 0;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[static_cast<std::size_t>(w)] = 0;
                    component[static_cast<std::size_t>(w)] = nextComponent;
                } while (w != v);
                ++nextComponent;
            }
        }
    }
    return component;
}

// Repeatedly takes nodes whose predecessors have all been placed. Every node appears in the result
// even when the graph has cycles, but then not every edge points forward.
std::vector<LNode*> topologicalOrder(const LGraph& graph)
{
    const Adjacency adj = adjacency(graph.nodes, graph.edges);
    const std::size_t n = graph.nodes.size();
    std::vector<std::size_t> inDegree(n);
    std::vector<int> queue;
    queue.reserve(n);
    for (std::size_t v = 0; v < n; ++v) {
        inDegree[v] = adj.predecessors[v].size();
        if (inDegree[v] == 0)
            queue.push_back(static_cast<int>(v));
    }
    std::vector<char> placed(n, 0);
    // The queue is never popped, so it ends up holding the order itself.
    for (std::size_t cursor = 0; cursor < queue.size(); ++cursor) {
        const int v = queue[cursor];
        placed[static_cast<std::size_t>(v)] = 1;
        for (int w : adj.successors[static_cast<std::size_t>(v)]) {
            // Parallel edges were counted in the in-degree once each and are taken off once each
            // here, so the count still reaches zero.
            if (--inDegree[static_cast<std::size_t>(w)] == 0)
                queue.push_back(w);
        }
    }
    // Left over are the nodes on a cycle and those behind one: with A→B, B→A and B→C, C is missing
    // too. They follow in list order.
    if (queue.size() < n) {
        for (std::size_t v = 0; v < n; ++v) {
            if (!placed[v])
                queue.push_back(static_cast<int>(v));
        }
    }
    std::vector<LNode*> order;
    order.reserve(n);
    for (int v : queue)
        order.push_back(graph.nodes[static_cast<std::size_t>(v)]);
    return order;
}

// edgeSources and edgeTargets are parallel lists, so edgeTargets must be at least as long as
// edgeSources.
std::vector<Component> weaklyConnectedComponents(const std::vector<std::string>& nodeIds,
                                                 const std::vector<std::string>& edgeSources,
                                                 const std::vector<std::string>& edgeTargets)
{
    // One slot per distinct id, numbered by first occurrence; a slot's member is the mapping at
    // the id's last occurrence.
    std::unordered_map<std::string_view, std::size_t> slotOf;  // lookup only
    slotOf.reserve(nodeIds.size());
    std::vector<std::size_t> lastPosition;
    std::vector<std::size_t> slotAt(nodeIds.size());
    for (std::size_t i = 0; i < nodeIds.size(); ++i) {
        // For ids a, b, a the slots are {0, 1, 0} and lastPosition becomes {2, 1}, so the
        // component lists position 2 for a, not 0.
        auto [it, inserted] = slotOf.try_emplace(nodeIds[i], lastPosition.size());
        if (inserted)
            lastPosition.push_back(i);
        else
            lastPosition[it->second] = i;
        slotAt[i] = it->second;
    }
    const std::size_t slots = lastPosition.size();

    // Edges whose both ends name nodes, as slot pairs.
    std::vector<std::vector<std::size_t>> neighbours(slots);
    // -1 marks an edge with an unknown end, which ends up in no component. A self-loop does get a
    // slot and stays with its node's component.
    std::vector<std::ptrdiff_t> edgeSlot(edgeSources.size(), -1);
    for (std::size_t e = 0; e < edgeSources.size(); ++e) {
        auto s = slotOf.find(edgeSources[e]);
        auto t = slotOf.find(edgeTargets[e]);
        if (s == slotOf.end() || t == slotOf.end())
            continue;
        edgeSlot[e] = static_cast<std::ptrdiff_t>(s->second);
        neighbours[s->second].push_back(t->second);
        neighbours[t->second].push_back(s->second);
    }

    constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);
    std::vector<std::size_t> componentOf(slots, kUnseen);
    std::vector<Component> components;
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < nodeIds.size(); ++i) {
        const std::size_t start = slotAt[i];
        if (componentOf[start] != kUnseen)
            continue;
        const std::size_t current = components.size();
        // The reference stays valid because no further component is added until this one is
        // complete.
        Component& component = components.emplace_back();
        stack.assign(1, start);
        while (!stack.empty()) {
            const std::size_t slot = stack.back();
            stack.pop_back();
            // A slot can be pushed by several neighbours before it is first popped; later copies
            // are discarded here.
            if (componentOf[slot] != kUnseen)
                continue;
            componentOf[slot] = current;
            component.nodes.push_back(lastPosition[slot]);
            for (std::size_t next : neighbours[slot]) {
                if (componentOf[next] == kUnseen)
                    stack.push_back(next);
            }
        }
        // The stack yields nodes in traversal order; sorting restores the order of the input list.
        std::sort(component.nodes.begin(), component.nodes.end());
    }
    // Both ends of a kept edge are connected by it, so its source's component holds it.
    for (std::size_t e = 0; e < edgeSlot.size(); ++e) {
        if (edgeSlot[e] >= 0)
            components[componentOf[static_cast<std::size_t>(edgeSlot[e])]].edges.push_back(e);
    }
    return components;
}

// Copies the ids into parallel lists without leaving out any entry, so the returned indices are
// also valid for `nodes` and `edges`.
std::vector<Component> weaklyConnectedComponents(const std::vector<NodeInput>& nodes,
                                                 const std::vector<EdgeInput>& edges)
{
    std::vector<std::string> ids;
    ids.reserve(nodes.size());
    for (const NodeInput& node : nodes)
        ids.push_back(node.id);
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    sources.reserve(edges.size());
    targets.reserve(edges.size());
    for (const EdgeInput& edge : edges) {
        sources.push_back(edge.source);
        targets.push_back(edge.target);
    }
    return weaklyConnectedComponents(ids, sources, targets);
}

}  // namespace plexora::layout
