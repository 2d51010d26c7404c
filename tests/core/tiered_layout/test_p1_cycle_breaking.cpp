// Phase 1: every strategy leaves an acyclic graph and reverses exactly the backward edges.
#include "core/tiered_layout/graph_utils.hpp"
#include "core/tiered_layout/p1_cycles/cycle_breaking.hpp"
#include "graph_fixtures.hpp"

#include <gtest/gtest.h>

#include <random>

namespace plexora::layout {
namespace {

using namespace plexora::layout::testing;

// Runs breakCycles on graphs written out by hand and on seeded random ones, then reads the
// reversed flags of the edges. breakCycles flips edges in place, so sequences and adjacency that
// describe the input are taken before it runs. The random tests use two independent yardsticks: a
// slow greedy that rescans the nodes, which sequenceGreedy must match node for node, and a
// reachability search showing that a flipped edge had closed a cycle. Expected ids such as e0 and
// e1 follow the edge's position in the input list.
LayoutOptions cycleStrategy(const std::string& strategy)
{
    LayoutOptions o;
    o.cycle_breaking_strategy = strategy;
    return o;
}

// Ids come out in the order of graph.edges, so comparing the result with a vector checks order as
// well as membership.
std::vector<std::string> reversedIds(const LGraph& graph)
{
    std::vector<std::string> ids;
    for (const LEdge* e : graph.edges) {
        if (e->reversed)
            ids.push_back(e->id);
    }
    return ids;
}

bool isAcyclic(const LGraph& graph)
{
    // Kahn's order places every node only when no cycle remains.
    const Adjacency adj = adjacency(graph.nodes, graph.edges);
    std::vector<std::size_t> in(graph.nodes.size());
    std::vector<int> queue;
    for (std::size_t v = 0; v < in.size(); ++v) {
        in[v] = adj.predecessors[v].size();
        if (in[v] == 0)
            queue.push_back(static_cast<int>(v));
    }
    // The queue grows while it is walked, hence the index: push_back may reallocate and would
    // invalidate an iterator. Nodes on a cycle, or downstream of one, never drop to zero and leave
    // the queue short. An empty graph gives 0 == 0 and counts as acyclic.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        for (int w : adj.successors[static_cast<std::size_t>(queue[i])]) {
            if (--in[static_cast<std::size_t>(w)] == 0)
                queue.push_back(w);
        }
    }
    return queue.size() == graph.nodes.size();
}

// Depth-first search with an explicit stack. Nodes are marked when pushed, not when popped, so
// each enters the stack at most once even with parallel edges. With from == to the answer is true
// without following an edge.
bool reaches(const Adjacency& adj, int from, int to)
{
    std::vector<char> seen(adj.successors.size(), 0);
    std::vector<int> stack{from};
    seen[static_cast<std::size_t>(from)] = 1;
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        if (v == to)
            return true;
        for (int w : adj.successors[static_cast<std::size_t>(v)]) {
            if (!seen[static_cast<std::size_t>(w)]) {
                seen[static_cast<std::size_t>(w)] = 1;
                stack.push_back(w);
            }
        }
    }
    return false;
}

TEST(CycleBreaking, TwoCycleReversesTheLaterEdgeAndRecordsIt)
{
    auto graph = graphOf(nodesNamed({"a", "b"}), edgesOf({{"a", "b"}, {"b", "a"}}),
                         cycleStrategy("GREEDY"));
    // Both nodes have one edge in and one out, so the tie goes to a, the first in node order. That
    // makes b->a, which is e1, the backward edge.
    EXPECT_EQ(sequenceGreedy(*graph), (std::vector<std::string>{"a", "b"}));
    breakCycles(*graph);
    EXPECT_EQ(reversedIds(*graph), (std::vector<std::string>{"e1"}));
    // e1 was given as b->a, so after the flip its source is the port on a that used to receive it,
    // still on the west side.
    const LEdge* flipped = graph->edges[1];
    EXPECT_EQ(flipped->sourceNode()->id, "a");
    EXPECT_EQ(flipped->source->side, PortSide::West);  // the ports themselves are unchanged
    EXPECT_EQ(flipped->target->side, PortSide::East);
    // The map also holds an entry for the edge that kept its direction; at() would throw if e0
    // were missing.
    EXPECT_TRUE(graph->reversed_originals.at("e1"));
    EXPECT_FALSE(graph->reversed_originals.at("e0"));
}

TEST(CycleBreaking, TriangleReversesOnlyTheClosingEdgeUnderGreedyAndDepthFirst)
{
    for (const char* strategy : {"GREEDY", "DEPTH_FIRST"}) {
        auto graph = graphOf(nodesNamed({"a", "b", "c"}),
                             edgesOf({{"a", "b"}, {"b", "c"}, {"c", "a"}}), cycleStrategy(strategy));
        const auto sequence = std::string(strategy) == "GREEDY" ? sequenceGreedy(*graph)
                                                                : sequenceDepthFirst(*graph);
        EXPECT_EQ(sequence, (std::vector<std::string>{"a", "b", "c"})) << strategy;
        breakCycles(*graph);
        EXPECT_EQ(reversedIds(*graph), (std::vector<std::string>{"e2"})) << strategy;
    }
}

TEST(CycleBreaking, ParallelEdgesCountInTheDegrees)
{
    // Listing b first makes the multiplicity decisive. Counted per edge, a has 2 out and 1 in (+1)
    // and b has 1 out and 2 in (-1), so a leads. Counted once per neighbour, both would score 0
    // and b would win the tie.
    auto graph = graphOf(nodesNamed({"b", "a"}), edgesOf({{"a", "b"}, {"a", "b"}, {"b", "a"}}));
    EXPECT_EQ(sequenceGreedy(*graph).front(), "a");
    breakCycles(*graph);
    EXPECT_EQ(reversedIds(*graph), (std::vector<std::string>{"e2"}));
}

TEST(CycleBreaking, InteractiveTurnsRoundOnlyTheCycleEdgesThatRunAgainstTheDrawing)
{
    // b is drawn left of a: a's pipe to b keeps its direction unless it closes a cycle.
    struct Case {
        std::vector<EdgeInput> edges;
        std::vector<std::string> reversed;
    };
    // From left to right the drawing reads b (0), a (300), c (600). In the second case e0 runs
    // from 300 back to 0 and lies on a cycle, so it flips rather than e1. In the last case only e2
    // flips: a->b also runs leftwards but closes no cycle.
    const std::vector<Case> cases = {
        {edgesOf({{"a", "b"}}), {}},
        {edgesOf({{"a", "b"}, {"b", "a"}}), {"e0"}},
        {edgesOf({{"a", "b"}, {"b", "c"}}), {}},
        {edgesOf({{"a", "b"}, {"b", "c"}, {"c", "b"}}), {"e2"}},
    };
    for (const Case& c : cases) {
        auto graph = graphOf({nodeAt("a", 300, 0), nodeAt("b", 0, 0), nodeAt("c", 600, 0)},
                             c.edges, cycleStrategy("INTERACTIVE"));
        breakCycles(*graph);
        EXPECT_EQ(reversedIds(*graph), c.reversed) << c.edges.size() << " edges";
    }
}

TEST(CycleBreaking, InteractiveWithoutUsablePositionsAndUnknownValuesActAsGreedy)
{
    for (const char* strategy : {"INTERACTIVE", "whatever"}) {
        // All three boxes share one position, so the drawing gives no order to follow. The result
        // is compared with a GREEDY run on identical input instead of a fixed id, which ties the
        // fallback to whatever greedy decides.
        auto graph = graphOf({nodeAt("a", 0, 0), nodeAt("b", 0, 0), nodeAt("c", 0, 0)},
                             edgesOf({{"c", "b"}, {"b", "a"}, {"a", "c"}}), cycleStrategy(strategy));
        auto greedy = graphOf({nodeAt("a", 0, 0), nodeAt("b", 0, 0), nodeAt("c", 0, 0)},
                              edgesOf({{"c", "b"}, {"b", "a"}, {"a", "c"}}), cycleStrategy("GREEDY"));
        breakCycles(*graph);
        breakCycles(*greedy);
        EXPECT_EQ(reversedIds(*graph), reversedIds(*greedy)) << strategy;
    }
}

TEST(CycleBreaking, IsolatedNodesEndTheGreedySequenceAndEmptyGraphsAreFine)
{
    // x has neither incoming nor outgoing edges. Sinks are taken before sources, so x is the first
    // sink removed, and since sinks fill the sequence from the back it ends up last, although it
    // comes first in node order.
    auto graph = graphOf(nodesNamed({"x", "a", "b"}), edgesOf({{"a", "b"}}));
    EXPECT_EQ(sequenceGreedy(*graph), (std::vector<std::string>{"a", "b", "x"}));
    auto empty = graphOf({}, {});
    breakCycles(*empty);
    EXPECT_TRUE(sequenceGreedy(*empty).empty());
}

// The rescanning formulation of the greedy heuristic, quadratic and obviously faithful.
std::vector<std::string> greedyByRescanning(const LGraph& graph)
{
    const Adjacency adj = adjacency(graph.nodes, graph.edges);
    const std::size_t n = graph.nodes.size();
    // Signed counts, because out - in is compared below and goes negative for nodes with more
    // incoming edges.
    std::vector<long long> out(n), in(n);
    std::vector<char> removed(n, 0);
    for (std::size_t v = 0; v < n; ++v) {
        out[v] = static_cast<long long>(adj.successors[v].size());
        in[v] = static_cast<long long>(adj.predecessors[v].size());
    }
    std::size_t remaining = n;
    std::vector<std::size_t> head, tail;
    // Takes v out of the graph by lowering the counts of its remaining neighbours, once per listed
    // edge. v is marked first, so an edge from v to itself would not touch its own counts.
    auto drop = [&](std::size_t v) {
        removed[v] = 1;
        --remaining;
        for (int w : adj.successors[v])
            if (!removed[static_cast<std::size_t>(w)])
                --in[static_cast<std::size_t>(w)];
        for (int u : adj.predecessors[v])
            if (!removed[static_cast<std::size_t>(u)])
                --out[static_cast<std::size_t>(u)];
    };
    while (remaining != 0) {
        bool changed = true;
        while (changed) {
            changed = false;
            // Sinks go before sources, and both passes run in index order. A node freed by a drop
            // is caught in the same pass if its index is higher, otherwise in the next round. The
            // exact sequence is compared, so changing this order would change the expected result.
            for (std::size_t v = 0; v < n; ++v)
                if (!removed[v] && out[v] == 0) {
                    tail.push_back(v);
                    drop(v);
                    changed = true;
                }
            for (std::size_t v = 0; v < n; ++v)
                if (!removed[v] && in[v] == 0) {
                    head.push_back(v);
                    drop(v);
                    changed = true;
                }
        }
        // Here each remaining node has edges both in and out. The largest out - in wins, and the
        // strict comparison keeps the lowest index on a tie: in a plain triangle all score 0 and
        // the first node is taken. best == n means nothing is chosen yet.
        if (remaining != 0) {
            std::size_t best = n;
            for (std::size_t v = 0; v < n; ++v)
                if (!removed[v] && (best == n || out[v] - in[v] > out[best] - in[best]))
                    best = v;
            head.push_back(best);
            drop(best);
        }
    }
    std::vector<std::string> ids;
    for (std::size_t v : head)
        ids.push_back(graph.nodes[v]->id);
    // The sink removed first belongs at the very end, so tail is read backwards.
    for (auto it = tail.rbegin(); it != tail.rend(); ++it)
        ids.push_back(graph.nodes[*it]->id);
    return ids;
}

// The generator is passed by reference so that successive calls draw different graphs. n must be
// at least 1, since it is used as a modulus.
std::unique_ptr<LGraph> randomGraph(std::mt19937& random, int n, int m, const std::string& strategy)
{
    std::vector<NodeInput> nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back(nodeAt("n" + std::to_string(i), static_cast<double>(random() % 500),
                               static_cast<double>(random() % 500)));
    // Both ends are drawn independently, so parallel edges and self-loops occur in the input; with
    // n = 1 each drawn edge is a self-loop.
    std::vector<EdgeInput> edges;
    for (int e = 0; e < m; ++e)
        edges.push_back({"", "n" + std::to_string(random() % n), "n" + std::to_string(random() % n),
                         {}, {}});
    return graphOf(nodes, edges, cycleStrategy(strategy));
}

TEST(CycleBreaking, FastGreedyGivesTheRescanningSequenceOnRandomGraphs)
{
    // The fixed seed repeats the same 300 graphs on each run, so a reported round can be
    // reproduced. Sizes are 1 to 40 nodes and 0 to 3n edges.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + static_cast<int>(random() % 40);
        const int m = static_cast<int>(random() % (3 * n + 1));
        auto graph = randomGraph(random, n, m, "GREEDY");
        ASSERT_EQ(sequenceGreedy(*graph), greedyByRescanning(*graph)) << "round " << round;
    }
}

TEST(CycleBreaking, EveryStrategyLeavesRandomGraphsAcyclic)
{
    std::mt19937 random(3);
    for (const char* strategy : {"GREEDY", "DEPTH_FIRST", "INTERACTIVE"}) {
        for (int round = 0; round < 100; ++round) {
            const int n = 1 + static_cast<int>(random() % 30);
            auto graph = randomGraph(random, n, static_cast<int>(random() % (3 * n + 1)), strategy);
            // Taken before breakCycles, because the reachability check needs the edges in their
            // original direction.
            const Adjacency before = adjacency(graph->nodes, graph->edges);
            breakCycles(*graph);
            EXPECT_TRUE(isAcyclic(*graph)) << strategy << " round " << round;
            // A reversed edge lies on a cycle: its (original) target reaches its source.
            for (const LEdge* e : graph->edges) {
                // After a flip sourceNode() is the original target. If u->v was flipped, the
                // search must find a path from v to u in the old graph, which together with u->v
                // forms the cycle.
                if (e->reversed) {
                    EXPECT_TRUE(reaches(before, before.index.at(e->sourceNode()->id),
                                        before.index.at(e->targetNode()->id)))
                        << strategy << " round " << round << " " << e->id;
                }
            }
            for (const LEdge* e : graph->edges)
                EXPECT_EQ(e->reversed, graph->reversed_originals.at(e->origin_id));
        }
    }
}

TEST(CycleBreaking, LongChainNeedsNoRecursion)
{
    std::vector<NodeInput> nodes;
    std::vector<EdgeInput> edges;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        nodes.push_back(NodeInput{"n" + std::to_string(i), {}, {}, {}, {}, {}, {}});
        if (i > 0)
            edges.push_back({"", "n" + std::to_string(i - 1), "n" + std::to_string(i), {}, {}});
    }
    // Without this edge the chain is acyclic, so one reversal is enough. At 100000 nodes, a search
    // recursing once per node would risk exhausting the call stack.
    edges.push_back({"", "n" + std::to_string(n - 1), "n0", {}, {}});  // one long cycle
    for (const char* strategy : {"GREEDY", "DEPTH_FIRST"}) {
        auto graph = graphOf(nodes, edges, cycleStrategy(strategy));
        breakCycles(*graph);
        EXPECT_EQ(reversedIds(*graph).size(), 1u) << strategy;
    }
}

}  // namespace
}  // namespace plexora::layout
