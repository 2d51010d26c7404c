// Network simplex layering: the worked examples, optimality against brute force, and the fast
// cut values against the edge-by-edge definition.
#include "core/tiered_layout/p2_layering/layer_assignment.hpp"
#include "core/tiered_layout/p2_layering/network_simplex.hpp"
#include "graph_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

namespace plexora::layout {
namespace {

using namespace plexora::layout::testing;

// Layers come back in the order of the node list, not sorted by layer, so the expected lists can
// be read against the names.
std::vector<int> simplexLayers(const std::vector<NodeInput>& nodes, const std::vector<EdgeInput>& edges)
{
    auto graph = graphOf(nodes, edges);
    layerNetworkSimplex(*graph);
    return layersOf(*graph);
}

TEST(NetworkSimplex, WorkedExamples)
{
    struct Case {
        std::vector<NodeInput> nodes;
        std::vector<EdgeInput> edges;
        std::vector<int> expected;
    };
    // In the fourth case the doubled edge N2 to N5 counts twice: N2 on layer 2 costs 2 + 1 + 1 =
    // 4, on layer 1 it costs 1 + 2 + 2 = 5, so it moves down. With a single edge, as in the fifth
    // case, both places cost 3 and N2 stays on layer 1.
    const Case cases[] = {
        {nodesNamed({"B", "A"}), edgesOf({{"A", "B"}}), {1, 0}},
        {nodesNamed({"A", "B", "C", "D", "S"}), edgesOf({{"A", "B"}, {"B", "C"}, {"C", "D"}, {"S", "D"}}),
         {0, 1, 2, 3, 2}},
        {nodesNamed({"A", "B", "C", "D", "X"}),
         edgesOf({{"A", "B"}, {"B", "C"}, {"C", "D"}, {"A", "X"}, {"X", "D"}}), {0, 1, 2, 3, 1}},
        {nodesNamed({"N0", "N1", "N2", "N3", "N4", "N5"}),
         edgesOf({{"N0", "N1"}, {"N1", "N3"}, {"N3", "N5"}, {"N0", "N2"}, {"N2", "N5"}, {"N2", "N5"},
                  {"N2", "N4"}}),
         {0, 1, 2, 2, 3, 3}},
        {nodesNamed({"N0", "N1", "N2", "N3", "N4", "N5"}),
         edgesOf({{"N0", "N1"}, {"N1", "N3"}, {"N3", "N5"}, {"N0", "N2"}, {"N2", "N5"}, {"N2", "N4"}}),
         {0, 1, 1, 2, 2, 3}},
        {nodesNamed({"N0", "N1", "N2", "N3", "N4", "N5", "N6"}),
         edgesOf({{"N0", "N4"}, {"N0", "N5"}, {"N1", "N6"}, {"N4", "N6"}, {"N2", "N5"}, {"N1", "N5"},
                  {"N1", "N3"}, {"N1", "N2"}}),
         {1, 0, 1, 1, 2, 2, 3}},
        {nodesNamed({"A", "B", "C", "D", "E", "X"}),
         edgesOf({{"A", "B"}, {"C", "D"}, {"D", "E"}, {"X", "E"}}), {0, 1, 0, 1, 2, 0}},
        {nodesNamed({"A", "B", "C", "D", "S", "P", "Q"}),
         edgesOf({{"A", "B"}, {"B", "C"}, {"C", "D"}, {"S", "D"}, {"P", "Q"}}), {0, 1, 2, 3, 2, 2, 3}},
        {nodesNamed({"Z", "A", "B", "C", "X"}), edgesOf({{"A", "B"}, {"B", "C"}, {"X", "C"}}),
         {0, 0, 1, 2, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simplexLayers(c.nodes, c.edges), c.expected);
}

// A graph without edges must still overwrite a layer left from before, here the 5 on the second
// node.
TEST(NetworkSimplex, DegenerateInputsGiveLayerZero)
{
    EXPECT_EQ(simplexLayers(nodesNamed({"a"}), {}), (std::vector<int>{0}));
    auto graph = graphOf(nodesNamed({"a", "b"}), {});
    graph->nodes[1]->layer = 5;
    layerNetworkSimplex(*graph);
    EXPECT_EQ(layersOf(*graph), (std::vector<int>{0, 0}));
}

// The limit is reached at 75 nodes, where 4 * 75 = 300. For 400 nodes the product 1600 is cut to
// 300.
TEST(NetworkSimplex, ExchangeCapIsFourTimesTheNodesUpTo300)
{
    const std::pair<int, int> cases[] = {{3, 12}, {74, 296}, {75, 300}, {400, 300}};
    for (const auto& [count, cap] : cases)
        EXPECT_EQ(NetworkSimplex::exchangeCap(count), cap) << count;
}

// Parallel edges count once per copy. Adding the same amount to all ranks leaves the sum
// unchanged, so results can be compared whatever their lowest rank is.
std::int64_t totalSpan(const std::vector<std::pair<int, int>>& edges, const std::vector<std::int64_t>& rank)
{
    std::int64_t total = 0;
    for (const auto& [s, t] : edges)
        total += rank[static_cast<std::size_t>(t)] - rank[static_cast<std::size_t>(s)];
    return total;
}

// Smallest total span over all feasible rankings with ranks in 0..n-1 (enough for a DAG).
std::int64_t bruteForceMinimum(int n, const std::vector<std::pair<int, int>>& edges)
{
    std::vector<std::int64_t> rank(static_cast<std::size_t>(n), 0);
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    // Tries all n to the power n rankings and checks feasibility only once a ranking is complete.
    // With 7 nodes that is 823543 rankings per graph, so the callers have to keep n small. The
    // std::function type is what lets the lambda call itself.
    std::function<void(int)> assign = [&](int v) {
        if (v == n) {
            for (const auto& [s, t] : edges)
                if (rank[static_cast<std::size_t>(t)] < rank[static_cast<std::size_t>(s)] + 1)
                    return;
            best = std::min(best, totalSpan(edges, rank));
            return;
        }
        for (int r = 0; r < n; ++r) {
            rank[static_cast<std::size_t>(v)] = r;
            assign(v + 1);
        }
    };
    assign(0);
    return best;
}

// A random connected DAG on n nodes: a random spanning tree oriented by a random order, plus
// extra forward edges.
std::vector<std::pair<int, int>> randomConnectedDag(std::mt19937& random, int n)
{
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    // This is the inverse of the order: it gives the place of a node, which is what the
    // orientation below compares.
    std::vector<int> position(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        position[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;
    // Edges point from the earlier to the later place in one fixed order, so no cycle can arise
    // however many are added.
    auto oriented = [&](int a, int b) {
        return position[static_cast<std::size_t>(a)] < position[static_cast<std::size_t>(b)]
                   ? std::pair<int, int>{a, b}
                   : std::pair<int, int>{b, a};
    };
    std::vector<std::pair<int, int>> edges;
    // Each node after the first is joined to one with a lower number, which gives n - 1 edges that
    // connect the graph. Starting at 1 also keeps the modulus from being zero.
    for (int v = 1; v < n; ++v)
        edges.push_back(oriented(v, static_cast<int>(random() % static_cast<unsigned>(v))));
    const int extra = static_cast<int>(random() % static_cast<unsigned>(n + 1));
    for (int e = 0; e < extra; ++e) {
        const int a = static_cast<int>(random() % static_cast<unsigned>(n));
        const int b = static_cast<int>(random() % static_cast<unsigned>(n));
        if (a != b)
            edges.push_back(oriented(a, b));
    }
    // Ties in the simplex method are settled by edge index, so mixing the list stops the tree
    // edges from having the lowest indices in all graphs.
    std::shuffle(edges.begin(), edges.end(), random);
    return edges;
}

// Relaxes all edges n times, in whatever order they are listed. A path in a DAG has at most n - 1
// edges, so the ranks have settled by then, and each edge has a rank difference of at least 1. The
// input must be acyclic for that to hold.
std::vector<std::int64_t> longestPathRanks(int n, const std::vector<std::pair<int, int>>& edges)
{
    std::vector<std::int64_t> rank(static_cast<std::size_t>(n), 0);
    for (int round = 0; round < n; ++round)
        for (const auto& [s, t] : edges)
            rank[static_cast<std::size_t>(t)] =
                std::max(rank[static_cast<std::size_t>(t)], rank[static_cast<std::size_t>(s)] + 1);
    return rank;
}

TEST(NetworkSimplex, TotalSpanIsMinimalOnSmallRandomDags)
{
    // The fixed seed repeats the same graphs on each run, so a reported round can be reproduced.
    std::mt19937 random(17);
    for (int round = 0; round < 150; ++round) {
        const int n = 2 + static_cast<int>(random() % 6);  // up to 7 nodes
        const auto edges = randomConnectedDag(random, n);
        NetworkSimplex solver(n, edges, longestPathRanks(n, edges));
        const auto ranks = solver.solve();
        ASSERT_LT(solver.exchanges(), NetworkSimplex::exchangeCap(n));  // ended by optimality, not the cap
        for (const auto& [s, t] : edges)
            ASSERT_GE(ranks[static_cast<std::size_t>(t)], ranks[static_cast<std::size_t>(s)] + 1);
        EXPECT_EQ(totalSpan(edges, ranks), bruteForceMinimum(n, edges)) << "round " << round;
        EXPECT_EQ(*std::min_element(ranks.begin(), ranks.end()), 0);
    }
}


// The method exactly as formulated, cut values recomputed edge by edge for every tree edge.
// The solver's postorder sums must give the same exchanges and so the same ranks.
class PlainSimplex {
public:
    // The parameters have the names of the members. Members are initialised in the order they are
    // declared, so by the time the sizes are taken the parameter edges has been moved from and
    // this->edges has to be used. The starting ranks must already be feasible.
    PlainSimplex(int n, std::vector<std::pair<int, int>> edges, std::vector<std::int64_t> rank)
        : n(n), edges(std::move(edges)), rank(std::move(rank)), incident(static_cast<std::size_t>(n)),
          inTree(this->edges.size()), parent(static_cast<std::size_t>(n)), lim(static_cast<std::size_t>(n)),
          low(static_cast<std::size_t>(n)), cut(this->edges.size())
    {
        // An edge is filed under both of its ends because the tree search follows edges against
        // their direction too.
        for (std::size_t i = 0; i < this->edges.size(); ++i) {
            incident[static_cast<std::size_t>(this->edges[i].first)].push_back(static_cast<int>(i));
            incident[static_cast<std::size_t>(this->edges[i].second)].push_back(static_cast<int>(i));
        }
    }

    std::vector<std::int64_t> solve()
    {
        // The order matters: numbering walks the tree that feasible() builds, and the cut values
        // read the parents and ranges that numbering sets.
        feasible();
        number();
        cuts();
        for (int round = 0; round < NetworkSimplex::exchangeCap(n); ++round) {
            int leaving = -1;
            // The tree edge with the lowest index and a negative cut value leaves. Another choice
            // could end in a different layering with the same total span, so the comparison with
            // the solver depends on this rule.
            for (std::size_t i = 0; i < edges.size() && leaving < 0; ++i)
                if (inTree[i] && cut[i] < 0)
                    leaving = static_cast<int>(i);
            if (leaving < 0)
                break;
            // Taking out the leaving edge splits the tree in two, and the child's side is exactly
            // the subtree below c.
            const int c = child(leaving);
            const bool childIsTarget = c == edges[static_cast<std::size_t>(leaving)].second;
            int entering = -1;
            for (std::size_t i = 0; i < edges.size(); ++i) {
                if (inTree[i])
                    continue;
                const bool aIn = sub(edges[i].first, c), bIn = sub(edges[i].second, c);
                // An entering edge must join the two parts in the direction opposite to the
                // leaving edge. If the leaving edge points into the subtree, only edges that start
                // inside it and end outside qualify.
                if (aIn == bIn || (childIsTarget ? !aIn : !bIn))
                    continue;
                // The strict comparison keeps the lowest index among edges of equal slack.
                if (entering < 0 || slack(static_cast<int>(i)) < slack(entering))
                    entering = static_cast<int>(i);
            }
            if (entering < 0)
                break;
            // Moving the subtree by the smallest slack makes the entering edge tight and leaves
            // the other crossing edges feasible. The total span changes by cut value times delta,
            // so a cut of -1 and a delta of 2 save 2. A delta of 0 changes the tree but no rank.
            const std::int64_t delta = slack(entering);
            for (int v = 0; v < n; ++v)
                if (sub(v, c))
                    rank[static_cast<std::size_t>(v)] += childIsTarget ? delta : -delta;
            inTree[static_cast<std::size_t>(leaving)] = 0;
            inTree[static_cast<std::size_t>(entering)] = 1;
            // The exchange has changed parents and subtrees, so both steps must run again, in this
            // order, before the next leaving edge is looked for.
            number();
            cuts();
        }
        const std::int64_t m = *std::min_element(rank.begin(), rank.end());
        for (auto& r : rank)
            r -= m;
        return rank;
    }

private:
    // How far an edge is longer than the minimum length of 1: ranks 0 and 3 give 2. Zero means
    // tight, and a negative value would mean an infeasible ranking.
    std::int64_t slack(int i) const
    {
        return rank[static_cast<std::size_t>(edges[static_cast<std::size_t>(i)].second)] -
               rank[static_cast<std::size_t>(edges[static_cast<std::size_t>(i)].first)] - 1;
    }
    // A subtree holds consecutive postorder numbers from low to lim of its root, so membership
    // takes two comparisons. The answer is valid only for the tree that was last numbered.
    bool sub(int v, int r) const
    {
        return low[static_cast<std::size_t>(r)] <= lim[static_cast<std::size_t>(v)] &&
               lim[static_cast<std::size_t>(v)] <= lim[static_cast<std::size_t>(r)];
    }
    // The parent entry of a node is an edge index, so the end that names this edge is the child.
    // For an edge outside the tree the result means nothing.
    int child(int i) const
    {
        const auto [s, t] = edges[static_cast<std::size_t>(i)];
        return parent[static_cast<std::size_t>(t)] == i ? t : s;
    }
    // Grows a tree from node 0 along edges of slack 0, in either direction, and returns the nodes
    // reached. The old tree is dropped first. Skipping flagged nodes keeps a tight edge that would
    // close a cycle out of the tree.
    std::vector<int> tight()
    {
        std::fill(inTree.begin(), inTree.end(), 0);
        std::vector<char> flag(static_cast<std::size_t>(n), 0);
        flag[0] = 1;
        std::vector<int> tree{0}, stack{0};
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            for (int i : incident[static_cast<std::size_t>(v)]) {
                if (inTree[static_cast<std::size_t>(i)] || slack(i) != 0)
                    continue;
                const auto [s, t] = edges[static_cast<std::size_t>(i)];
                const int o = s == v ? t : s;
                if (flag[static_cast<std::size_t>(o)])
                    continue;
                inTree[static_cast<std::size_t>(i)] = 1;
                flag[static_cast<std::size_t>(o)] = 1;
                tree.push_back(o);
                stack.push_back(o);
            }
        }
        return tree;
    }
    void feasible()
    {
        // A pass adds at least one node: edges inside the tree keep their slack when the whole
        // tree moves, and the nearest crossing edge becomes tight. The pass limit is therefore
        // more than enough.
        for (int pass = 0; pass <= n + 1; ++pass) {
            const auto tree = tight();
            if (static_cast<int>(tree.size()) == n)
                return;
            std::vector<char> in(static_cast<std::size_t>(n), 0);
            for (int v : tree)
                in[static_cast<std::size_t>(v)] = 1;
            int best = -1;
            for (std::size_t i = 0; i < edges.size(); ++i)
                if (in[static_cast<std::size_t>(edges[i].first)] != in[static_cast<std::size_t>(edges[i].second)] &&
                    (best < 0 || slack(static_cast<int>(i)) < slack(best)))
                    best = static_cast<int>(i);
            // No edge leaves the tree, so the rest of the graph is not connected to node 0. Those
            // nodes keep the ranks they came with and take no part in the exchanges.
            if (best < 0)
                return;
            // The tree moves down if it holds the source and up if it holds the target. In the
            // worked example with S, P and Q the start is A to D on 0 to 3, S on 0, P and Q on 0
            // and 1. Edge S to D has slack 2, so A to D move to -2 to 1, and the final shift by 2
            // puts S on 2 and P and Q on 2 and 3.
            const std::int64_t d = in[static_cast<std::size_t>(edges[static_cast<std::size_t>(best)].first)]
                                       ? slack(best) : -slack(best);
            for (int v : tree)
                rank[static_cast<std::size_t>(v)] += d;
        }
    }
    // Numbers the tree in postorder from node 0 with an explicit stack. In a path 0, 1, 2 node 2
    // gets 1, node 1 gets 2 and node 0 gets 3, and low is 1 for all three.
    void number()
    {
        std::vector<std::vector<std::pair<int, int>>> adj(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < edges.size(); ++i)
            if (inTree[i]) {
                adj[static_cast<std::size_t>(edges[i].first)].emplace_back(edges[i].second, static_cast<int>(i));
                adj[static_cast<std::size_t>(edges[i].second)].emplace_back(edges[i].first, static_cast<int>(i));
            }
        std::fill(parent.begin(), parent.end(), -1);
        std::vector<char> seen(static_cast<std::size_t>(n), 0);
        int c = 0;
        std::vector<std::pair<int, std::size_t>> stack{{0, 0}};
        seen[0] = 1;
        low[0] = 1;
        while (!stack.empty()) {
            // These names refer into the stack, so they must not be used after the push below,
            // which may move its storage. The position need not be advanced there, because the
            // pushed node is marked seen and gets skipped next time.
            auto& [v, k] = stack.back();
            const auto& list = adj[static_cast<std::size_t>(v)];
            while (k < list.size() && seen[static_cast<std::size_t>(list[k].first)])
                ++k;
            if (k < list.size()) {
                const auto [w, i] = list[k];
                seen[static_cast<std::size_t>(w)] = 1;
                parent[static_cast<std::size_t>(w)] = i;
                // The next number to be given out goes to the first node finished below w, or to w
                // itself, so it is the smallest in the subtree.
                low[static_cast<std::size_t>(w)] = c + 1;
                stack.emplace_back(w, 0);
            } else {
                lim[static_cast<std::size_t>(v)] = ++c;
                stack.pop_back();
            }
        }
        // Nodes outside the tree get a number and a range of their own, so they test as lying in
        // no subtree but themselves.
        for (int v = 0; v < n; ++v)
            if (!seen[static_cast<std::size_t>(v)]) {
                ++c;
                lim[static_cast<std::size_t>(v)] = low[static_cast<std::size_t>(v)] = c;
            }
    }
    // The cut value is the number of edges crossing the split in the direction of the tree edge
    // minus those crossing against it. The tree edge counts itself, so 2 along and 3 against give
    // -1. All edges are scanned again for each tree edge.
    void cuts()
    {
        for (std::size_t i = 0; i < edges.size(); ++i) {
            cut[i] = 0;
            if (!inTree[i])
                continue;
            const int c = child(static_cast<int>(i));
            const bool childIsTarget = c == edges[i].second;
            for (const auto& [a, b] : edges) {
                const bool aIn = sub(a, c), bIn = sub(b, c);
                if (aIn == bIn)
                    continue;
                cut[i] += childIsTarget ? (bIn ? 1 : -1) : (aIn ? 1 : -1);
            }
        }
    }

    int n;
    std::vector<std::pair<int, int>> edges;
    std::vector<std::int64_t> rank;
    std::vector<std::vector<int>> incident;
    std::vector<char> inTree;
    // The parent is the index of the edge towards the root, and -1 for node 0 and for nodes the
    // tree does not reach.
    std::vector<int> parent, lim, low;
    std::vector<std::int64_t> cut;
};

TEST(NetworkSimplex, AgreesWithThePlainFormulationOnRandomGraphs)
{
    std::mt19937 random(29);
    for (int round = 0; round < 300; ++round) {
        const int n = 2 + static_cast<int>(random() % 60);
        std::vector<std::pair<int, int>> edges;
        // Every third round can leave the graph in several parts, which covers the case where the
        // tree does not reach all nodes.
        if (round % 3 == 0) {
            // disconnected: random forward edges on a random order, possibly leaving islands
            const int m = static_cast<int>(random() % static_cast<unsigned>(2 * n));
            for (int e = 0; e < m; ++e) {
                int a = static_cast<int>(random() % static_cast<unsigned>(n));
                int b = static_cast<int>(random() % static_cast<unsigned>(n));
                if (a == b)
                    continue;
                // Edges run from the lower to the higher number, so these graphs have no cycles
                // either.
                edges.emplace_back(std::min(a, b), std::max(a, b));
            }
        } else {
            edges = randomConnectedDag(random, n);
        }
        const auto initial = longestPathRanks(n, edges);
        NetworkSimplex fast(n, edges, initial);
        PlainSimplex plain(n, edges, initial);
        // Equal ranks ask for more than equal total span, since several layerings may be minimal.
        // Both must start from the same ranks and settle ties alike, and they share the exchange
        // limit, so they also agree if it is reached.
        ASSERT_EQ(fast.solve(), plain.solve()) << "round " << round;
    }
}

}  // namespace
}  // namespace plexora::layout
