// The layout depends on the graph only: random graphs of the editor's node kinds, handed over in
// random orders with random ids and random drawings, in every direction, downstream and upstream,
// whole and as a random selection. Every edge runs with the flow (against it upstream), and two
// orders of one graph give the same picture: the same boxes at the same places with the same
// edges between them, up to exchanging nodes the graph cannot tell apart.
#include "core/tiered_layout/canonical_order.hpp"
#include "core/tiered_layout/driver.hpp"
#include "core/tiered_layout/layout_options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

namespace plexora::layout {
namespace {

/// A node kind of the editor as the canvas hands it over: port names of each side and a size.
struct Kind {
    const char* name;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    double width;
    double height;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"VAR", {}, {"value"}, 170, 90},
        {"Print", {"in"}, {}, 190, 120},
        {"add", {"switch", "x1", "x2"}, {"result"}, 210, 150},
        {"Unpack", {"input"}, {"out_0", "out_1", "out_2"}, 150, 110},
        {"Kwargs", {"key_0", "key_1"}, {"kwargs"}, 200, 130},
        {"IfElse", {"condition", "value"}, {"if_true", "if_false"}, 180, 100},
        {"IfElseMerge", {"if_true", "if_false"}, {"result"}, 180, 100},
        {"ForLoop", {"iterable"}, {"item", "index"}, 170, 100},
        {"ForLoopCollector", {"item", "loop"}, {"list"}, 190, 100},
    };
    return all;
}

/// One pipe of a logical graph: node, output port -> node, input port.
struct Pipe {
    int source;
    int sourcePort;
    int target;
    int targetPort;
};

struct Graph {
    std::vector<int> kinds;  ///< kind index per logical node
    std::vector<Pipe> pipes;
};

/// A DAG in which node i feeds only later nodes: every input takes at most one pipe, outputs
/// fan out; `backEdges` pipes from a later node to an earlier one close cycles.
Graph randomGraph(std::mt19937& random, int count, int backEdges = 0)
{
    Graph graph;
    for (int i = 0; i < count; ++i)
        graph.kinds.push_back(static_cast<int>(random() % kinds().size()));
    std::set<std::pair<int, int>> takenInputs;
    auto pick = [&](auto&& accept) -> std::optional<std::pair<int, int>> {
        std::vector<std::pair<int, int>> candidates;
        for (int node = 0; node < count; ++node)
            for (int port = 0; port < static_cast<int>(kinds()[graph.kinds[node]].outputs.size()); ++port)
                if (accept(node))
                    candidates.emplace_back(node, port);
        if (candidates.empty())
            return std::nullopt;
        return candidates[random() % candidates.size()];
    };
    for (int target = 0; target < count; ++target) {
        const Kind& kind = kinds()[graph.kinds[target]];
        for (int port = 0; port < static_cast<int>(kind.inputs.size()); ++port) {
            if (random() % 4 == 0)
                continue;
            if (auto from = pick([&](int node) { return node < target; })) {
                graph.pipes.push_back({from->first, from->second, target, port});
                takenInputs.insert({target, port});
            }
        }
    }
    for (int e = 0; e < backEdges; ++e) {
        const int target = static_cast<int>(random() % count);
        const Kind& kind = kinds()[graph.kinds[target]];
        if (kind.inputs.empty())
            continue;
        const int port = static_cast<int>(random() % kind.inputs.size());
        if (takenInputs.count({target, port}))
            continue;
        if (auto from = pick([&](int node) { return node > target; })) {
            graph.pipes.push_back({from->first, from->second, target, port});
            takenInputs.insert({target, port});
        }
    }
    return graph;
}

/// One way of handing the graph over: the order nodes and pipes were made in, the ids they got
/// and where they were dropped.
struct Build {
    std::vector<int> nodeOrder;
    std::vector<int> pipeOrder;
    std::vector<std::string> ids;  ///< per logical node
    std::vector<std::pair<double, double>> drops;
};

Build randomBuild(std::mt19937& random, const Graph& graph)
{
    Build build;
    const int n = static_cast<int>(graph.kinds.size());
    build.nodeOrder.resize(static_cast<std::size_t>(n));
    std::iota(build.nodeOrder.begin(), build.nodeOrder.end(), 0);
    std::shuffle(build.nodeOrder.begin(), build.nodeOrder.end(), random);
    build.pipeOrder.resize(graph.pipes.size());
    std::iota(build.pipeOrder.begin(), build.pipeOrder.end(), 0);
    std::shuffle(build.pipeOrder.begin(), build.pipeOrder.end(), random);
    // Ids as a canvas gives them: counted in creation order.
    build.ids.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        build.ids[static_cast<std::size_t>(build.nodeOrder[static_cast<std::size_t>(i)])] =
            "0x" + std::to_string(1000 + 17 * i);
    for (int i = 0; i < n; ++i)
        build.drops.emplace_back(static_cast<double>(random() % 2000), static_cast<double>(random() % 1500));
    return build;
}

/// The payload the canvas adapter makes of `selected` nodes: upstream, every pipe reversed and
/// each node's port lists exchanged with it.
std::pair<std::vector<NodeInput>, std::vector<EdgeInput>> payload(const Graph& graph, const Build& build,
                                                                   const std::vector<char>& selected,
                                                                   bool downStream)
{
    std::vector<NodeInput> nodes;
    for (int v : build.nodeOrder) {
        if (!selected[static_cast<std::size_t>(v)])
            continue;
        const Kind& kind = kinds()[graph.kinds[static_cast<std::size_t>(v)]];
        auto side = [&](const std::vector<std::string>& names) {
            std::vector<PortEntry> entries;
            for (std::size_t i = 0; i < names.size(); ++i)
                entries.push_back({names[i], kind.height * static_cast<double>(i + 1) /
                                                 static_cast<double>(names.size() + 1)});
            return PortsInput::ofEntries(entries);
        };
        NodeInput node{build.ids[static_cast<std::size_t>(v)], kind.width, kind.height,
                       build.drops[static_cast<std::size_t>(v)].first,
                       build.drops[static_cast<std::size_t>(v)].second, side(kind.inputs), side(kind.outputs)};
        if (!downStream)
            std::swap(node.input_ports, node.output_ports);
        nodes.push_back(std::move(node));
    }
    std::vector<EdgeInput> edges;
    for (int p : build.pipeOrder) {
        const Pipe& pipe = graph.pipes[static_cast<std::size_t>(p)];
        if (!selected[static_cast<std::size_t>(pipe.source)] || !selected[static_cast<std::size_t>(pipe.target)])
            continue;
        EdgeInput edge{"", build.ids[static_cast<std::size_t>(pipe.source)],
                       build.ids[static_cast<std::size_t>(pipe.target)], pipe.sourcePort, pipe.targetPort};
        if (!downStream) {
            std::swap(edge.source, edge.target);
            std::swap(edge.source_port, edge.target_port);
        }
        edges.push_back(std::move(edge));
    }
    return {nodes, edges};
}

struct Mode {
    Direction direction;
    bool downStream;
    bool interactive;
};

std::string describe(const Mode& mode)
{
    std::ostringstream text;
    text << "direction " << static_cast<int>(mode.direction) << (mode.downStream ? " downstream" : " upstream")
         << (mode.interactive ? " interactive" : "");
    return text.str();
}

LayoutOptions optionsOf(const Mode& mode)
{
    LayoutOptions options;
    options.direction = mode.direction;
    options.interactive = mode.interactive;
    options.edge_routing = "POLYLINE";
    return options;
}

/// Centre of a node's box along the flow, in the direction the layers advance.
double flowCentre(const Point& corner, const Kind& kind, Direction direction)
{
    switch (direction) {
    case Direction::Right:
        return corner.x + kind.width / 2.0;
    case Direction::Left:
        return -(corner.x + kind.width / 2.0);
    case Direction::Down:
        return corner.y + kind.height / 2.0;
    case Direction::Up:
        return -(corner.y + kind.height / 2.0);
    }
    return 0.0;
}

/// The picture of a layout without names: each box by kind and corner, each pipe by its ends'
/// kinds, ports and corners. Two layouts with equal pictures differ at most by exchanging nodes
/// that look alike.
using NodeMark = std::tuple<int, long long, long long>;
using PipeMark = std::tuple<NodeMark, int, NodeMark, int>;
std::pair<std::multiset<NodeMark>, std::multiset<PipeMark>> picture(const Graph& graph, const Build& build,
                                                                      const std::vector<char>& selected,
                                                                      const PositionMap& positions)
{
    auto mark = [&](int v) {
        const Point* corner = positions.find(build.ids[static_cast<std::size_t>(v)]);
        return NodeMark{graph.kinds[static_cast<std::size_t>(v)], std::llround(corner->x * 1000.0),
                        std::llround(corner->y * 1000.0)};
    };
    std::multiset<NodeMark> nodes;
    std::multiset<PipeMark> pipes;
    for (std::size_t v = 0; v < graph.kinds.size(); ++v)
        if (selected[v])
            nodes.insert(mark(static_cast<int>(v)));
    for (const Pipe& pipe : graph.pipes)
        if (selected[static_cast<std::size_t>(pipe.source)] && selected[static_cast<std::size_t>(pipe.target)])
            pipes.insert({mark(pipe.source), pipe.sourcePort, mark(pipe.target), pipe.targetPort});
    return {nodes, pipes};
}

const std::vector<Mode>& modes()
{
    static const std::vector<Mode> all = {
        {Direction::Right, true, false}, {Direction::Right, false, false}, {Direction::Down, true, false},
        {Direction::Down, false, false}, {Direction::Left, true, false},   {Direction::Up, false, false},
        {Direction::Right, true, true},  {Direction::Down, false, true},
    };
    return all;
}

TEST(OrderIndependence, RandomGraphsRunWithTheFlowAndLookTheSameHoweverTheyWereBuilt)
{
    std::mt19937 random(55);
    for (int round = 0; round < 60; ++round) {
        const int count = 2 + static_cast<int>(random() % 30);
        const Graph graph = randomGraph(random, count);
        const Build first = randomBuild(random, graph);
        const Build second = randomBuild(random, graph);
        std::vector<char> everything(graph.kinds.size(), 1);
        std::vector<char> some(graph.kinds.size(), 0);
        for (char& chosen : some)
            chosen = random() % 3 != 0;
        for (const std::vector<char>* selected : {&everything, &some}) {
            for (const Mode& mode : modes()) {
                SCOPED_TRACE("round " + std::to_string(round) + ", " + describe(mode) +
                             (selected == &some ? ", a selection" : ", every node"));
                const LayoutOptions options = optionsOf(mode);
                const auto [nodes1, edges1] = payload(graph, first, *selected, mode.downStream);
                const auto [nodes2, edges2] = payload(graph, second, *selected, mode.downStream);
                const PositionMap one = layout(nodes1, edges1, &options).positions;
                const PositionMap two = layout(nodes2, edges2, &options).positions;

                for (const Pipe& pipe : graph.pipes) {
                    if (!(*selected)[static_cast<std::size_t>(pipe.source)] ||
                        !(*selected)[static_cast<std::size_t>(pipe.target)])
                        continue;
                    const Kind& from = kinds()[graph.kinds[static_cast<std::size_t>(pipe.source)]];
                    const Kind& to = kinds()[graph.kinds[static_cast<std::size_t>(pipe.target)]];
                    const double source = flowCentre(*one.find(first.ids[static_cast<std::size_t>(pipe.source)]),
                                                     from, mode.direction);
                    const double target = flowCentre(*one.find(first.ids[static_cast<std::size_t>(pipe.target)]),
                                                     to, mode.direction);
                    if (mode.downStream) {
                        EXPECT_LT(source, target) << from.name << " -> " << to.name;
                    } else {
                        EXPECT_GT(source, target) << from.name << " -> " << to.name;
                    }
                }
                // Interactive layouts follow the drawing, which differs between the two builds.
                if (!mode.interactive) {
                    EXPECT_EQ(picture(graph, first, *selected, one), picture(graph, second, *selected, two));
                }
            }
        }
    }
}

TEST(OrderIndependence, PipesOnNoCycleRunWithTheFlowAndCyclicGraphsLookTheSameHoweverBuilt)
{
    std::mt19937 random(505);
    for (int round = 0; round < 40; ++round) {
        const int count = 3 + static_cast<int>(random() % 25);
        const Graph graph = randomGraph(random, count, 1 + static_cast<int>(random() % 3));
        const Build first = randomBuild(random, graph);
        const Build second = randomBuild(random, graph);
        const std::vector<char> everything(graph.kinds.size(), 1);
        // Nodes on a cycle with a pipe's source: those reached from its target.
        auto reaches = [&](int from, int to) {
            std::vector<char> seen(graph.kinds.size(), 0);
            std::vector<int> stack{from};
            while (!stack.empty()) {
                const int v = stack.back();
                stack.pop_back();
                if (v == to)
                    return true;
                for (const Pipe& pipe : graph.pipes)
                    if (pipe.source == v && !seen[static_cast<std::size_t>(pipe.target)]) {
                        seen[static_cast<std::size_t>(pipe.target)] = 1;
                        stack.push_back(pipe.target);
                    }
            }
            return false;
        };
        for (const Mode& mode : modes()) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + describe(mode));
            const LayoutOptions options = optionsOf(mode);
            const auto [nodes1, edges1] = payload(graph, first, everything, mode.downStream);
            const auto [nodes2, edges2] = payload(graph, second, everything, mode.downStream);
            const PositionMap one = layout(nodes1, edges1, &options).positions;
            const PositionMap two = layout(nodes2, edges2, &options).positions;
            for (const Pipe& pipe : graph.pipes) {
                if (reaches(pipe.target, pipe.source))
                    continue;
                const Kind& from = kinds()[graph.kinds[static_cast<std::size_t>(pipe.source)]];
                const Kind& to = kinds()[graph.kinds[static_cast<std::size_t>(pipe.target)]];
                const double source =
                    flowCentre(*one.find(first.ids[static_cast<std::size_t>(pipe.source)]), from, mode.direction);
                const double target =
                    flowCentre(*one.find(first.ids[static_cast<std::size_t>(pipe.target)]), to, mode.direction);
                if (mode.downStream) {
                    EXPECT_LT(source, target) << from.name << " -> " << to.name;
                } else {
                    EXPECT_GT(source, target) << from.name << " -> " << to.name;
                }
            }
            if (!mode.interactive) {
                EXPECT_EQ(picture(graph, first, everything, one), picture(graph, second, everything, two));
            }
        }
    }
}

TEST(OrderIndependence, ASourceMadeAfterItsTargetStillComesFirst)
{
    // VAR -> Print, Print made first and drawn right of VAR's drop point or left of it.
    struct Case {
        bool printFirst;
        double printX;
        bool interactive;
        Direction direction;
    };
    const Case cases[] = {
        {true, -300, false, Direction::Right}, {true, -300, true, Direction::Right},
        {true, 300, true, Direction::Right},   {false, -300, true, Direction::Right},
        {true, -300, true, Direction::Down},   {true, -300, false, Direction::Up},
    };
    for (const Case& c : cases) {
        const NodeInput var{"v", 170, 90, 0.0, 0.0, {}, PortsInput::ofCount(1)};
        const NodeInput print{"p", 190, 120, c.printX, c.printX, PortsInput::ofCount(1), {}};
        const std::vector<NodeInput> nodes = c.printFirst ? std::vector{print, var} : std::vector{var, print};
        LayoutOptions options;
        options.interactive = c.interactive;
        options.direction = c.direction;
        const PositionMap at = layout(nodes, {{"", "v", "p", 0, 0}}, &options).positions;
        const Kind varKind{"VAR", {}, {}, 170, 90};
        const Kind printKind{"Print", {}, {}, 190, 120};
        EXPECT_LT(flowCentre(*at.find("v"), varKind, c.direction), flowCentre(*at.find("p"), printKind, c.direction))
            << "Print first " << c.printFirst << " at " << c.printX << ", interactive " << c.interactive;
    }
}

TEST(CanonicalOrder, RanksByTheGraphNotByIdsOrPlaces)
{
    // a -> b -> c with every node alike: c has no successor, a no predecessor.
    const std::vector<NodeInput> nodes = {{"z", {}, {}, 5.0, 1.0, PortsInput::ofCount(1), PortsInput::ofCount(1)},
                                          {"y", {}, {}, 0.0, 0.0, PortsInput::ofCount(1), PortsInput::ofCount(1)},
                                          {"x", {}, {}, 9.0, 9.0, PortsInput::ofCount(1), PortsInput::ofCount(1)}};
    const std::vector<EdgeInput> chain = {{"", "y", "x", {}, {}}, {"", "z", "y", {}, {}}};
    const CanonicalOrder order = canonicalOrder(nodes, chain);
    // The same chain named the other way round ranks its members the same way.
    const std::vector<EdgeInput> renamed = {{"", "y", "z", {}, {}}, {"", "x", "y", {}, {}}};
    const CanonicalOrder other = canonicalOrder(nodes, renamed);
    // Position p in one order and the mirrored node in the other: z<->x exchanged.
    auto mirrored = [](std::size_t i) { return i == 0 ? std::size_t{2} : i == 2 ? std::size_t{0} : i; };
    ASSERT_EQ(order.nodes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(mirrored(order.nodes[i]), other.nodes[i]);
    EXPECT_EQ(order.edges.size(), 2u);
    // A repeated id counts once, at its last occurrence; unknown edges come last.
    const std::vector<NodeInput> repeated = {nodes[0], nodes[1], nodes[0]};
    const CanonicalOrder once = canonicalOrder(repeated, {{"", "q", "z", {}, {}}, {"", "z", "y", {}, {}}});
    EXPECT_EQ(std::set<std::size_t>(once.nodes.begin(), once.nodes.end()), (std::set<std::size_t>{1, 2}));
    EXPECT_EQ(once.edges, (std::vector<std::size_t>{1, 0}));
}

}  // namespace
}  // namespace plexora::layout
