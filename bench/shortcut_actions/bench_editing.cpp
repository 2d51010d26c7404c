// Node search filtering per keystroke over a 5,000-entry catalogue, and aligning or distributing
// 500 selected nodes on a graph with views (one undo step each).

#include "hotkeys/shortcut_actions/alignment.hpp"
#include "hotkeys/shortcut_actions/node_search.hpp"
#include "nodegraph/node_graph.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QUndoStack>

#include <memory>

namespace {

using namespace nodegraph;

// Names like the wrapped libraries give: "<verb> <object> <n>" across a few packages.
std::vector<std::pair<QString, QStringList>> catalogueNames(int count)
{
    const QStringList verbs{"gaussian", "median", "bilateral", "threshold", "resize", "warp", "canny", "sobel"};
    const QStringList objects{"blur", "filter", "image", "affine", "edges", "mask", "array", "mean"};
    const QStringList packages{"cv2.functions", "numpy.functions", "scipy.ndimage", "pil.image"};
    std::vector<std::pair<QString, QStringList>> names;
    for (int i = 0; i < count; ++i) {
        const QString name = verbs[i % verbs.size()] + QLatin1Char(' ') + objects[(i / 8) % objects.size()]
                             + QLatin1Char(' ') + QString::number(i);
        names.push_back({name, {packages[i % packages.size()] + QLatin1Char('.') + QStringLiteral("f%1.f%1Node").arg(i)}});
    }
    return names;
}

// The queries a user types one key at a time: "g", "ga", ... "gaussian blur".
void BM_SearchKeystrokes(benchmark::State& state)
{
    const plexora::hotkeys::node_search::Catalogue catalogue(catalogueNames(5000));
    const QString typed = QStringLiteral("gaussian blur");
    for (auto _ : state) {
        for (qsizetype n = 1; n <= typed.size(); ++n)
            benchmark::DoNotOptimize(catalogue.filter(typed.left(n)));
    }
    state.counters["per_keystroke"] =
        benchmark::Counter(static_cast<double>(typed.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchKeystrokes)->Unit(benchmark::kMicrosecond);

// A letters-in-order query that misses most entries, so every stage walks the whole catalogue.
void BM_SearchFuzzyMiss(benchmark::State& state)
{
    const plexora::hotkeys::node_search::Catalogue catalogue(catalogueNames(5000));
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue.filter(QStringLiteral("zqx")));
}
BENCHMARK(BM_SearchFuzzyMiss)->Unit(benchmark::kMicrosecond);

class StepNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("bench.align"), QStringLiteral("Step"), QStringLiteral("StepNode")}; }
    StepNode() : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("out"));
    }
};

// Each iteration moves every node twice (alignment is idempotent, so the two commands alternate):
// align top then bottom, or align left then distribute horizontally.
void BM_Align500(benchmark::State& state)
{
    QMainWindow window;
    auto graph = std::make_unique<NodeGraph>();
    graph->undo_stack()->setUndoLimit(8);
    graph->register_node<StepNode>();
    window.setCentralWidget(graph->widget());
    for (int i = 0; i < 500; ++i)
        graph->create_node(StepNode::nodeType().type(), {}, true, QPointF((i % 25) * 180.0, (i / 25) * 90.0 + i % 7));
    graph->select_all();
    const bool distribute = state.range(0) != 0;
    for (auto _ : state) {
        if (distribute) {
            plexora::hotkeys::align_nodes_left(*graph);
            plexora::hotkeys::distribute_nodes_horizontal(*graph);
        } else {
            plexora::hotkeys::align_nodes_top(*graph);
            plexora::hotkeys::align_nodes_bottom(*graph);
        }
    }
    state.counters["per_command"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(distribute ? "align left + distribute horizontally" : "align top + align bottom");
    window.takeCentralWidget();
}
BENCHMARK(BM_Align500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
