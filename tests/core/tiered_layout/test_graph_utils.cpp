// Usable positions, adjacency, topological order and weakly connected components.
#include "core/tiered_layout/graph_utils.hpp"
#include "graph_fixtures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace plexora::layout {
namespace {

using namespace plexora::layout::testing;

// The tests cover the graph queries that layout code builds on: whether a drawing has usable
// positions, who neighbours whom, a topological order, and the split into connected components.
// The first three work on a built graph. Components are computed from the payload itself and
// answer with positions in the node and edge lists. Hand-made cases fix the order of results and
// the treatment of odd input. A slow reference version is then compared with the real one on
// seeded random payloads.
TEST(GraphUtils, UsablePositionsNeedTwoDistinctPoints)
{
    struct Case {
        std::vector<NodeInput> nodes;
        bool expected;
    };
    std::vector<Case> cases;
    cases.push_back({{}, false});
    cases.push_back({{nodeAt("a", 0, 0)}, false});
    cases.push_back({{nodeAt("a", 0, 0), nodeAt("b", 0, 0)}, false});
    // Points are compared exactly, without a tolerance: a difference of 1e-9 already makes two
    // positions distinct.
    cases.push_back({{nodeAt("a", 0, 0), nodeAt("b", 0, 1e-9)}, true});
    // This node has an x but no y. Half a position does not count, so the pair still lacks two
    // usable points.
    NodeInput onlyX{"c", {}, {}, 5.0, {}, {}, {}};
    cases.push_back({{nodeAt("a", 0, 0), onlyX}, false});
    for (const Case& c : cases)
        EXPECT_EQ(hasUsablePositions(*graphOf(c.nodes, {})), c.expected);
}

TEST(GraphUtils, AdjacencySkipsSelfLoopsAndForeignNodesAndRepeatsParallels)
{
    auto graph = graphOf(nodesNamed({"a", "b"}), edgesOf({{"a", "b"}, {"a", "b"}}));
    LNode* a = graph->nodes[0];
    // Building from a payload drops self-loops, so the loop has to be added to the graph by hand,
    // and a needs an input port for it to end at.
    LPort* aIn = graph->addPort(a, "a:in", PortSide::West, 0);
    graph->addEdge("loop", a->out_ports[0], aIn, "loop");
    std::vector<LNode*> onlyA{a};
    const Adjacency adj = adjacency(graph->nodes, graph->edges);
    auto row = [](std::span<const int> items) { return std::vector<int>(items.begin(), items.end()); };
    // Rows hold positions in the node list that was passed in. Two parallel edges to b, at
    // position 1, give {1, 1}, so the row length counts edges and not distinct neighbours.
    EXPECT_EQ(row(adj.successors[0]), (std::vector<int>{1, 1}));
    EXPECT_EQ(row(adj.predecessors[1]), (std::vector<int>{0, 0}));
    EXPECT_TRUE(adj.predecessors[0].empty());
    EXPECT_EQ(adj.index.at("b"), 1);
    // Both edges lead to b, which is not in this node list, so they are ignored rather than given
    // an index.
    const Adjacency partial = adjacency(onlyA, graph->edges);
    EXPECT_TRUE(partial.successors[0].empty());
}

TEST(GraphUtils, TopologicalOrderExamples)
{
    struct Case {
        std::vector<NodeInput> nodes;
        std::vector<EdgeInput> edges;
        std::vector<std::string> expected;
    };
    // The second case has a tie: b comes before c although c stands earlier in the node list, so
    // list position does not decide there. In the third case a and b form a cycle; they are not
    // lost but follow the acyclic c.
    const Case cases[] = {
        {nodesNamed({"c", "b", "a"}), edgesOf({{"a", "b"}, {"b", "c"}}), {"a", "b", "c"}},
        {nodesNamed({"d", "c", "b", "a"}), edgesOf({{"a", "b"}, {"a", "c"}, {"b", "d"}, {"c", "d"}}),
         {"a", "b", "c", "d"}},
        {nodesNamed({"a", "b", "c"}), edgesOf({{"a", "b"}, {"b", "a"}}), {"c", "a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(topologicalOrder(*graphOf(c.nodes, c.edges))), c.expected);
}

// Leaves out the edge lists so that a test can compare the whole grouping of nodes in one
// expectation.
std::vector<std::vector<std::size_t>> nodeLists(const std::vector<Component>& components)
{
    std::vector<std::vector<std::size_t>> lists;
    for (const Component& c : components)
        lists.push_back(c.nodes);
    return lists;
}

TEST(GraphUtils, ComponentsComeInOrderOfTheirFirstNode)
{
    const auto two = weaklyConnectedComponents(nodesNamed({"a", "b", "c", "d"}),
                                               edgesOf({{"a", "b"}, {"c", "d"}}));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].nodes, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(two[0].edges, (std::vector<std::size_t>{0}));
    EXPECT_EQ(two[1].nodes, (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(two[1].edges, (std::vector<std::size_t>{1}));

    const auto swapped = weaklyConnectedComponents(nodesNamed({"c", "a", "b", "d"}),
                                                   edgesOf({{"b", "a"}, {"d", "c"}}));
    // Node c at position 0 leads, so its component comes first although its edge is second in the
    // edge list. Edges pointing backwards connect just as well.
    EXPECT_EQ(nodeLists(swapped), (std::vector<std::vector<std::size_t>>{{0, 3}, {1, 2}}));
    EXPECT_EQ(swapped[0].edges, (std::vector<std::size_t>{1}));
}

TEST(GraphUtils, ComponentsOfIsolatedNodesSelfLoopsDanglingEdgesAndDuplicates)
{
    const auto parts = weaklyConnectedComponents(
        nodesNamed({"a", "x", "a", "b"}), edgesOf({{"a", "a"}, {"a", "zz"}, {"b", "b"}}));
    // "a" counts once, at its later position 2
    EXPECT_EQ(nodeLists(parts), (std::vector<std::vector<std::size_t>>{{2}, {1}, {3}}));
    // A self-loop stays with its node's component, unlike in the built graph. Edge 1 has an
    // unknown end and appears in no component.
    EXPECT_EQ(parts[0].edges, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(parts[1].edges.empty());
    EXPECT_EQ(parts[2].edges, (std::vector<std::size_t>{2}));
}

// The plain formulation: a depth-first walk per component and a scan of all edges per
// component. The linear version must agree on random payloads.
std::vector<Component> componentsByScanning(const std::vector<std::string>& ids,
                                            const std::vector<std::string>& sources,
                                            const std::vector<std::string>& targets)
{
    std::map<std::string, std::set<std::string>> neighbours;
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Indexing creates an empty entry, so a node without edges is still known and forms its
        // own component.
        neighbours[ids[i]];
        // For a repeated id the later assignment wins, which gives the last position, as the
        // tested function does.
        position[ids[i]] = i;
    }
    for (std::size_t e = 0; e < sources.size(); ++e) {
        // The check uses count because indexing with an unknown id would add it as a node. An edge
        // with either end unknown connects nothing.
        if (neighbours.count(sources[e]) && neighbours.count(targets[e])) {
            neighbours[sources[e]].insert(targets[e]);
            neighbours[targets[e]].insert(sources[e]);
        }
    }
    std::set<std::string> seen;
    std::vector<Component> result;
    // Walking the ids in payload order puts components in order of their first node; repeated ids
    // are skipped as already seen.
    for (const std::string& id : ids) {
        if (seen.count(id))
            continue;
        std::set<std::string> members;
        std::vector<std::string> stack{id};
        while (!stack.empty()) {
            std::string v = stack.back();
            stack.pop_back();
            // A node can be pushed by several neighbours before it is visited, so the check has to
            // be made when it is popped.
            if (seen.count(v))
                continue;
            seen.insert(v);
            members.insert(v);
            for (const std::string& w : neighbours[v])
                stack.push_back(w);
        }
        Component c;
        for (const std::string& m : members)
            c.nodes.push_back(position[m]);
        // The members come out in text order, where "n10" precedes "n2", so their positions need
        // sorting.
        std::sort(c.nodes.begin(), c.nodes.end());
        for (std::size_t e = 0; e < sources.size(); ++e) {
            if (members.count(sources[e]) && members.count(targets[e]))
                c.edges.push_back(e);
        }
        result.push_back(c);
    }
    return result;
}

TEST(GraphUtils, LinearComponentsAgreeWithTheScanningFormulation)
{
    // The seed is fixed and the standard defines this generator's sequence. Values are reduced
    // with % instead of a distribution, whose results vary between libraries, so a failing round
    // can be repeated anywhere.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Between 1 and 30 nodes and 0 to 39 edges, so rounds range from no edges at all to more
        // edges than nodes.
        const int n = 1 + static_cast<int>(random() % 30);
        const int m = static_cast<int>(random() % 40);
        std::vector<std::string> ids, sources, targets;
        for (int i = 0; i < n; ++i)
            ids.push_back("n" + std::to_string(random() % (n + 3)));  // some duplicates
        for (int e = 0; e < m; ++e) {
            // Ends are drawn from n + 5 names but nodes from n + 3, so the two highest names never
            // exist; others may be missing by chance.
            sources.push_back("n" + std::to_string(random() % (n + 5)));  // some dangling
            targets.push_back("n" + std::to_string(random() % (n + 5)));
        }
        const auto fast = weaklyConnectedComponents(ids, sources, targets);
        const auto plain = componentsByScanning(ids, sources, targets);
        // This must be an ASSERT: with unequal sizes the loop below could index past the end of
        // plain.
        ASSERT_EQ(fast.size(), plain.size());
        for (std::size_t c = 0; c < fast.size(); ++c) {
            EXPECT_EQ(fast[c].nodes, plain[c].nodes);
            EXPECT_EQ(fast[c].edges, plain[c].edges);
        }
    }
}

}  // namespace
}  // namespace plexora::layout
