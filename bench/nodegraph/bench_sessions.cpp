// Loading and serialising sessions of 100, 1,000 and 5,000 nodes, headless and with views, and
// loading one node that stores 1,000 to 10,000 output ports. "per_node" is the time per node
// ("per_port" per stored port). Results: results.md.

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view_interface.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace nodegraph;

// The node that writeSession repeats. Its "out" and "in" ports carry the chain, and "expression"
// is overwritten there with a different text for each node.
class BenchNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("bench.nodes"), QStringLiteral("Step"), QStringLiteral("StepNode")}; }
    BenchNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_input(QStringLiteral("extra"), true);
        add_output(QStringLiteral("out"));
        add_text_input(QStringLiteral("expression"), QStringLiteral("Expression"), QStringLiteral("x + 1"));
        create_property(QStringLiteral("info"), "");
    }
};

/// Keeps the ports a session stores for it.
class GrowingNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("bench.nodes"), QStringLiteral("Grow"), QStringLiteral("GrowingNode")}; }
    GrowingNode()
        : BaseNode(nodeType())
    {
        // The constructor adds only the input. writeWideNode adds the outputs to a finished
        // instance, so the stored session holds ports that a freshly built GrowingNode does not
        // have.
        set_port_deletion_allowed(true);
        add_input(QStringLiteral("in"));
    }
};

// Registers both node types, so a session from either writer can be loaded. Callers that work
// without views swap the factory out before calling this.
std::unique_ptr<NodeGraph> makeGraph()
{
    auto graph = std::make_unique<NodeGraph>();
    graph->register_node<BenchNode>();
    graph->register_node<GrowingNode>();
    return graph;
}

/// A session file of `count` nodes in a grid, each fed by its predecessor.
QString writeSession(const QTemporaryDir& dir, int count)
{
    // The call returns the factory it replaces, which is put back after saving. The file is
    // therefore written without views even when the benchmark that asked for it loads with them.
    ViewFactory* views = setViewFactory(nullptr);
    auto graph = makeGraph();
    BaseNode* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        // Fifty nodes to a row, by integer division: node 73 lands in column 23 of row 1, at
        // (5060, 120).
        BaseNode* node = graph->create_node(BenchNode::nodeType().type(), {}, false,
                                            QPointF((i % 50) * 220.0, (i / 50) * 120.0), false);
        node->set_property(QStringLiteral("expression"), "x * " + std::to_string(i), false);
        // The first node has no predecessor, so n nodes give n - 1 connections.
        if (previous)
            previous->get_output(QStringLiteral("out"))->connect_to(node->get_input(QStringLiteral("in")), false);
        previous = node;
    }
    const QString path = dir.filePath(QStringLiteral("session_%1.json").arg(count));
    graph->save_session(path);
    setViewFactory(views);
    return path;
}

// The invariant-rate flag scales the node count by the iterations and divides by the elapsed time;
// the invert flag turns nodes per second into seconds per node. With 1,000 nodes and 20 ms per
// iteration it shows 20 microseconds.
void perNode(benchmark::State& state)
{
    state.counters["per_node"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

void loadSession(benchmark::State& state, bool withViews)
{
    QTemporaryDir dir;
    const QString path = writeSession(dir, static_cast<int>(state.range(0)));
    // With views the installed factory is only looked up; headless it is replaced by null and the
    // old one kept. The early return below is reached only with views, so it has nothing to
    // restore.
    ViewFactory* views = withViews ? viewFactory() : setViewFactory(nullptr);
    if (withViews && !views) {
        state.SkipWithError("no view factory installed");
        return;
    }
    auto graph = makeGraph();
    // One graph serves all iterations, so from the second on the time includes whatever
    // load_session does with a graph that was loaded before.
    for (auto _ : state)
        graph->load_session(path);
    if (!withViews)
        setViewFactory(views);
    perNode(state);
}

void BM_LoadSessionHeadless(benchmark::State& state)
{
    loadSession(state, false);
}

void BM_LoadSessionWithViews(benchmark::State& state)
{
    loadSession(state, true);
}

/// A session file of one node with `count` output ports.
QString writeWideNode(const QTemporaryDir& dir, int count)
{
    ViewFactory* views = setViewFactory(nullptr);
    auto graph = makeGraph();
    BaseNode* node = graph->create_node(GrowingNode::nodeType().type(), {}, false, QPointF(), false);
    for (int i = 0; i < count; ++i)
        node->add_output(QStringLiteral("out_%1").arg(i));
    const QString path = dir.filePath(QStringLiteral("wide_%1.json").arg(count));
    graph->save_session(path);
    setViewFactory(views);
    return path;
}

void BM_LoadNodeWithManyOutputPorts(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeWideNode(dir, static_cast<int>(state.range(0)));
    // writeWideNode has put the factory back by now, so null means that none was installed to
    // begin with.
    if (!viewFactory()) {
        state.SkipWithError("no view factory installed");
        return;
    }
    auto graph = makeGraph();
    for (auto _ : state)
        graph->load_session(path);
    state.counters["per_port"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

void BM_SerializeSession(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeSession(dir, static_cast<int>(state.range(0)));
    ViewFactory* views = setViewFactory(nullptr);
    auto graph = makeGraph();
    graph->load_session(path);
    for (auto _ : state) {
        // Times both building the JSON tree and formatting it with two-space indentation. The load
        // above runs once, outside the timing, and no file is written here.
        std::string text = graph->serialize_session().dump(2);
        benchmark::DoNotOptimize(text);
    }
    setViewFactory(views);
    perNode(state);
}

BENCHMARK(BM_LoadSessionHeadless)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSessionWithViews)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNodeWithManyOutputPorts)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeSession)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is picked when QApplication is constructed, so this has to come first. A
    // value already set is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
