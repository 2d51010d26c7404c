/*
 * Shortens the total edge span while every edge still rises by at least one layer.
 * layerNetworkSimplex numbers the nodes, seeds the solver with longest-path ranks and writes the
 * result back. The solver builds a tree of edges with zero slack, then swaps tree edges with
 * negative cut values for others until none is left or the round cap is reached. Subtree numbers,
 * parent edges and cut values describe the current tree, so numberTree and then computeCutValues
 * must follow each change to it.
 */
#include "core/tiered_layout/p2_layering/network_simplex.hpp"

#include "core/tiered_layout/p2_layering/layer_assignment.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace plexora::layout {

// The initial ranks must give each edge a slack of at least 0; the solver keeps that property but
// does not establish it. Parallel edges are kept and each counts separately in the cut values.
NetworkSimplex::NetworkSimplex(int count, std::vector<std::pair<int, int>> edges,
                               std::vector<std::int64_t> initialRanks)
    : m_count(count)
    , m_edges(std::move(edges))
    , m_rank(std::move(initialRanks))
    , m_incident(static_cast<std::size_t>(count))
    , m_inTree(m_edges.size(), 0)
    , m_parentEdge(static_cast<std::size_t>(count), -1)
    , m_lim(static_cast<std::size_t>(count), 0)
    , m_low(static_cast<std::size_t>(count), 0)
    , m_cut(m_edges.size(), 0)
{
    if (m_rank.size() != static_cast<std::size_t>(count))
        throw std::invalid_argument("network simplex needs one initial rank per node");
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        const auto [s, t] = m_edges[i];
        if (s < 0 || t < 0 || s >= count || t >= count || s == t)
            throw std::invalid_argument("network simplex edge out of range or a self-loop");
        m_incident[static_cast<std::size_t>(s)].push_back(static_cast<int>(i));
        m_incident[static_cast<std::size_t>(t)].push_back(static_cast<int>(i));
    }
}

// Layers spanned beyond the required one: ranks 1 and 4 give 4 - 1 - 1 = 2. Zero means the edge is
// tight, and a negative value would mean it is too short.
std::int64_t NetworkSimplex::slack(int position) const
{
    const auto [s, t] = m_edges[static_cast<std::size_t>(position)];
    return m_rank[static_cast<std::size_t>(t)] - m_rank[static_cast<std::size_t>(s)] - 1;
}

// Collects the nodes reachable from node 0 over tight edges, followed in either direction, and
// marks the edges used. Fewer than m_count nodes means the tree does not span the graph yet. At
// least one node must exist, since index 0 is written at once.
std::vector<int> NetworkSimplex::tightTree()
{
    std::fill(m_inTree.begin(), m_inTree.end(), 0);
    std::vector<char> flagged(static_cast<std::size_t>(m_count), 0);
    flagged[0] = 1;
    std::vector<int> tree{0};
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        for (int position : m_incident[static_cast<std::size_t>(v)]) {
            if (m_inTree[static_cast<std::size_t>(position)] || slack(position) != 0)
                continue;
            const auto [s, t] = m_edges[static_cast<std::size_t>(position)];
            const int other = s == v ? t : s;
            // A tight edge to a node already reached would close a loop, so it stays out of the
            // tree.
            if (flagged[static_cast<std::size_t>(other)])
                continue;
            m_inTree[static_cast<std::size_t>(position)] = 1;
            flagged[static_cast<std::size_t>(other)] = 1;
            tree.push_back(other);
            stack.push_back(other);
        }
    }
    return tree;
}

void NetworkSimplex::feasibleTree()
{
    std::vector<char> inTreeNode(static_cast<std::size_t>(m_count));
    // Moving the whole tree keeps its own edges tight and makes one crossing edge tight, so each
    // pass that shifts ranks adds at least one node to the next tree. The bound therefore leaves
    // room to spare.
    for (int pass = 0; pass <= m_count + 1; ++pass) {
        const std::vector<int> tree = tightTree();
        if (static_cast<int>(tree.size()) == m_count)
            return;
        std::fill(inTreeNode.begin(), inTreeNode.end(), 0);
        for (int v : tree)
            inTreeNode[static_cast<std::size_t>(v)] = 1;
        int chosen = -1;
        std::int64_t least = 0;
        for (std::size_t i = 0; i < m_edges.size(); ++i) {
            const auto [s, t] = m_edges[i];
            if (inTreeNode[static_cast<std::size_t>(s)] == inTreeNode[static_cast<std::size_t>(t)])
                continue;
            const std::int64_t edgeSlack = slack(static_cast<int>(i));
            if (chosen < 0 || edgeSlack < least) {
                chosen = static_cast<int>(i);
                least = edgeSlack;
            }
        }
        // No edge links the tree to the remaining nodes, so the graph is disconnected. The tree
        // then covers node 0's component, and nodes outside it are not moved by later exchanges.
        if (chosen < 0)
            return;
        const int source = m_edges[static_cast<std::size_t>(chosen)].first;
        // The tree moves towards the outside end. With the source inside at rank 0 and the target
        // outside at 3, the slack is 2 and the tree rises by 2. Using the least slack keeps the
        // other crossing edges from becoming too short.
        const std::int64_t delta = inTreeNode[static_cast<std::size_t>(source)] ? least : -least;
        for (int v : tree)
            m_rank[static_cast<std::size_t>(v)] += delta;
    }
}

// Numbers the tree in postorder from node 0 with an explicit stack. m_lim is a node's own number
// and m_low the smallest in its subtree, so a subtree is one unbroken range. A root with two leaf
// children gives the leaves [1, 1] and [2, 2] and the root [1, 3].
void NetworkSimplex::numberTree()
{
    std::vector<std::vector<std::pair<int, int>>> adjacent(static_cast<std::size_t>(m_count));
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        if (!m_inTree[i])
            continue;
        const auto [s, t] = m_edges[i];
        adjacent[static_cast<std::size_t>(s)].emplace_back(t, static_cast<int>(i));
        adjacent[static_cast<std::size_t>(t)].emplace_back(s, static_cast<int>(i));
    }
    std::fill(m_parentEdge.begin(), m_parentEdge.end(), -1);
    std::vector<char> seen(static_cast<std::size_t>(m_count), 0);
    m_postorder.clear();
    int counter = 0;
    std::vector<std::pair<int, std::size_t>> stack;
    seen[0] = 1;
    m_low[0] = 1;
    stack.emplace_back(0, 0);
    while (!stack.empty()) {
        auto& [v, place] = stack.back();
        const auto& list = adjacent[static_cast<std::size_t>(v)];
        while (place < list.size() && seen[static_cast<std::size_t>(list[place].first)])
            ++place;
        if (place < list.size()) {
            const auto [next, position] = list[place];
            seen[static_cast<std::size_t>(next)] = 1;
            m_parentEdge[static_cast<std::size_t>(next)] = position;
            // The next number to be handed out goes to the first node finished within this
            // subtree, so it is the lower end of the range.
            m_low[static_cast<std::size_t>(next)] = counter + 1;
            stack.emplace_back(next, 0);
        } else {
            m_lim[static_cast<std::size_t>(v)] = ++counter;
            m_postorder.push_back(v);
            stack.pop_back();
        }
    }
    // Nodes outside the tree get single-number ranges above the root's, which keeps them out of
    // every other node's subtree.
    for (int v = 0; v < m_count; ++v) {
        if (!seen[static_cast<std::size_t>(v)]) {
            ++counter;
            m_lim[static_cast<std::size_t>(v)] = counter;
            m_low[static_cast<std::size_t>(v)] = counter;
        }
    }
}

bool NetworkSimplex::inSubtree(int node, int root) const
{
    const int lim = m_lim[static_cast<std::size_t>(node)];
    return m_low[static_cast<std::size_t>(root)] <= lim && lim <= m_lim[static_cast<std::size_t>(root)];
}

// The child is the end first reached through this edge. The answer is meaningful for tree edges
// after numberTree; for another edge it falls back to the source.
int NetworkSimplex::childEnd(int position) const
{
    const auto [s, t] = m_edges[static_cast<std::size_t>(position)];
    return m_parentEdge[static_cast<std::size_t>(t)] == position ? t : s;
}

void NetworkSimplex::computeCutValues()
{
    // For a subtree T, (edges into T) - (edges out of T) equals the sum over T of
    // (in-degree - out-degree), because an edge inside T adds +1 and -1. One postorder pass
    // gives that sum for every subtree; the cut value of the tree edge above a child c is the
    // sum when the edge points into T (child = target) and its negation otherwise.
    std::vector<std::int64_t> net(static_cast<std::size_t>(m_count), 0);
    for (const auto& [s, t] : m_edges) {
        --net[static_cast<std::size_t>(s)];
        ++net[static_cast<std::size_t>(t)];
    }
    std::vector<std::int64_t> subtree(static_cast<std::size_t>(m_count), 0);
    // Postorder completes a node's sum before it is added to the parent.
    for (int v : m_postorder) {
        subtree[static_cast<std::size_t>(v)] += net[static_cast<std::size_t>(v)];
        const int up = m_parentEdge[static_cast<std::size_t>(v)];
        if (up >= 0) {
            const auto [s, t] = m_edges[static_cast<std::size_t>(up)];
            const int parent = s == v ? t : s;
            subtree[static_cast<std::size_t>(parent)] += subtree[static_cast<std::size_t>(v)];
        }
    }
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        if (!m_inTree[i]) {
            m_cut[i] = 0;
            continue;
        }
        const int child = childEnd(static_cast<int>(i));
        const std::int64_t sum = subtree[static_cast<std::size_t>(child)];
        // A negative value promises a gain. If the child is the target, with one edge entering the
        // subtree and two leaving, the cut is 1 - 2 = -1: raising the subtree one layer lengthens
        // one edge and shortens two.
        m_cut[i] = child == m_edges[i].second ? sum : -sum;
    }
}

// Takes the first negative cut value in edge order, not the most negative one; -1 tells solve that
// no tree edge offers a gain.
int NetworkSimplex::leaveEdge() const
{
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        if (m_inTree[i] && m_cut[i] < 0)
            return static_cast<int>(i);
    }
    return -1;
}

int NetworkSimplex::enterEdge(int leaving) const
{
    const int child = childEnd(leaving);
    const bool childIsTarget = child == m_edges[static_cast<std::size_t>(leaving)].second;
    int best = -1;
    std::int64_t least = 0;
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        if (m_inTree[i])
            continue;
        const auto [a, b] = m_edges[i];
        const bool aIn = inSubtree(a, child);
        const bool bIn = inSubtree(b, child);
        // The replacement must cross the cut against the leaving edge. If the child is the target,
        // the subtree will rise, so edges from inside to outside lose slack; if it is the source,
        // the subtree sinks and edges coming in do.
        if (aIn == bIn || (childIsTarget ? !aIn : !bIn))
            continue;
        const std::int64_t edgeSlack = slack(static_cast<int>(i));
        // The least slack is the furthest the subtree can move before some edge becomes too short.
        // Ties keep the earlier edge.
        if (best < 0 || edgeSlack < least) {
            best = static_cast<int>(i);
            least = edgeSlack;
        }
    }
    return best;
}

void NetworkSimplex::exchange(int leaving, int entering)
{
    // The child and the shift are worked out, and the ranks moved, while the numbering still
    // describes the old tree; changing the tree first would make inSubtree select the wrong nodes.
    const int child = childEnd(leaving);
    const std::int64_t delta = slack(entering);
    // The total span changes by slack times cut value: slack 2 and cut -1 save 2 layers. With zero
    // slack the tree changes but the ranks do not.
    if (delta != 0) {
        const std::int64_t sign = child == m_edges[static_cast<std::size_t>(leaving)].second ? 1 : -1;
        for (int v = 0; v < m_count; ++v) {
            if (inSubtree(v, child))
                m_rank[static_cast<std::size_t>(v)] += delta * sign;
        }
    }
    m_inTree[static_cast<std::size_t>(leaving)] = 0;
    m_inTree[static_cast<std::size_t>(entering)] = 1;
    numberTree();
    computeCutValues();
}

std::vector<std::int64_t> NetworkSimplex::solve()
{
    m_exchanges = 0;
    feasibleTree();
    numberTree();
    computeCutValues();
    // Swaps with zero slack bring no gain and could repeat, so the rounds are capped. Stopping
    // early still gives valid ranks, because each exchange keeps slacks from going negative.
    const int cap = exchangeCap(m_count);
    for (int round = 0; round < cap; ++round) {
        const int leaving = leaveEdge();
        if (leaving < 0)
            break;
        const int entering = enterEdge(leaving);
        if (entering < 0)
            break;
        exchange(leaving, entering);
        ++m_exchanges;
    }
    std::vector<std::int64_t> ranks = m_rank;
    if (!ranks.empty()) {
        const std::int64_t lowest = *std::min_element(ranks.begin(), ranks.end());
        for (std::int64_t& rank : ranks)
            rank -= lowest;
    }
    return ranks;
}

void layerNetworkSimplex(LGraph& graph)
{
    const std::vector<LNode*>& nodes = graph.nodes;
    auto setAllZero = [&nodes] {
        for (LNode* node : nodes)
            node->layer = 0;
    };
    if (nodes.size() < 2) {
        setAllZero();
        return;
    }
    std::unordered_map<std::string_view, int> number;  // lookup only; a later duplicate wins
    number.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        number[nodes[i]->id] = static_cast<int>(i);
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(graph.edges.size());
    for (const LEdge* edge : graph.edges) {
        auto s = number.find(edge->sourceNode()->id);
        auto t = number.find(edge->targetNode()->id);
        // Equal numbers mean a self-loop or two nodes sharing an id; the solver's constructor
        // would throw on such a pair.
        if (s == number.end() || t == number.end() || s->second == t->second)
            continue;
        pairs.emplace_back(s->second, t->second);
    }
    if (pairs.empty()) {
        setAllZero();
        return;
    }
    // Longest path puts each target at least one layer past its source, which is the valid start
    // the solver needs.
    layerLongestPath(graph);
    std::vector<std::int64_t> initial;
    initial.reserve(nodes.size());
    for (const LNode* node : nodes)
        initial.push_back(node->layer);
    NetworkSimplex solver(static_cast<int>(nodes.size()), std::move(pairs), std::move(initial));
    const std::vector<std::int64_t> ranks = solver.solve();
    // Ranks come back in the order of `nodes`, already shifted so the lowest is 0.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->layer = static_cast<int>(ranks[i]);
}

}  // namespace plexora::layout
