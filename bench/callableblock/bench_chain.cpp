// The function node's overhead per evaluation: a chain of 100 nodes wrapping numpy.add on small
// arrays, each run pulling from its upstream record, calling, recording and pushing to the next,
// against the same 100 calls in a plain Python loop. Reports the ratio and the overhead per node.

#include <pybind11/embed.h>

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/callable_type.hpp"
#include "core/callableblock/module_setup.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace py = pybind11;
using plexora::callable::CallableBlock;

namespace {

constexpr int kChainLength = 100;

py::dict& pythonNamespace()
{
    static py::dict ns;
    return ns;
}

void defineFunctions()
{
    py::exec(R"(
import numpy, time
def add(x1, x2):
    return numpy.add(x1, x2)
def plain_loop(n, x):
    start = time.perf_counter()
    for _ in range(n):
        x = add(x, 1)
    return time.perf_counter() - start
)", pythonNamespace());
}

void BM_ChainOf100NumpyAdd(benchmark::State& state)
{
    py::dict& ns = pythonNamespace();
    nodegraph::NodeGraph graph;
    const auto record = plexora::callable::createFromFunction(ns["add"]);
    plexora::callable::registerCallableType(graph.node_factory(), record);
    std::vector<CallableBlock*> chain;
    for (int i = 0; i < kChainLength; ++i) {
        auto* node = dynamic_cast<CallableBlock*>(graph.create_node(record.identifier + '.' + record.className));
        node->get_widget("x2")->set_value(QStringLiteral("1"));
        if (i > 0)
            chain.back()->get_output("result")->connect_to(node->get_input("x1"));
        chain.push_back(node);
    }
    chain.front()->get_widget("x1")->set_value(QStringLiteral("[1.0, 2.0, 3.0, 4.0]"));
    const py::object start = py::module_::import("numpy").attr("array")(py::make_tuple(1.0, 2.0, 3.0, 4.0));

    double plainSeconds = 0.0;
    double editorSeconds = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (CallableBlock* node : chain)
            node->on_run_clicked();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(elapsed);
        editorSeconds += elapsed;
        plainSeconds += ns["plain_loop"](kChainLength, start).cast<double>();
    }
    if (!chain.back()->isResultValid())
        state.SkipWithError("the chain did not evaluate");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio_to_plain_python"] = editorSeconds / plainSeconds;
    state.counters["overhead_us_per_node"] = (editorSeconds - plainSeconds) / iterations / kChainLength * 1e6;
    state.counters["plain_us_per_call"] = plainSeconds / iterations / kChainLength * 1e6;
}
BENCHMARK(BM_ChainOf100NumpyAdd)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    py::scoped_interpreter interpreter;
    const QString package = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../python"));
    py::module_::import("sys").attr("path").attr("insert")(0, package.toStdString());
    py::module_::import("logging").attr("disable")(py::module_::import("logging").attr("INFO"));
    plexora::callable::setUpCallableModule();
    defineFunctions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pythonNamespace().release().dec_ref();
    return 0;
}
