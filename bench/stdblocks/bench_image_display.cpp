// The image display's cost per pushed value: an 8192 x 8192 uint16 image and a 100-frame stack
// (100 x 512 x 512 uint16) pushed into a node on the canvas, against numpy's own min and max over
// the same array (the data range every accepted value needs). Reports the ratio.

#include <pybind11/embed.h>

#include "core/stdblocks/image_display_node.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include "nodegraph/node_graph.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <chrono>
#include <cstdlib>
#include <string>

namespace py = pybind11;

namespace {

// Created on the first call, which must come after the interpreter has started. As a static it
// would outlive the interpreter, so main empties it before returning.
py::dict& pythonNamespace()
{
    static py::dict ns;
    return ns;
}

void pushInto(benchmark::State& state, const char* makeArray)
{
    py::dict& ns = pythonNamespace();
    py::exec(std::string("image = ") + makeArray, ns);
    // The clock runs inside Python, so numpySeconds leaves out the cost of the call from C++.
    py::exec(R"(
import time
def numpy_range(a):
    start = time.perf_counter()
    float(a.min()), float(a.max())
    return time.perf_counter() - start
)", ns);
    nodegraph::NodeGraph graph;
    plexora::stdblocks::registerBuiltinNodes(graph.node_factory());
    auto* node = dynamic_cast<plexora::stdblocks::ImageDisplay*>(graph.create_node("basic.imagedisplay.ImageDisplay"));
    const py::object image = ns["image"];
    double nodeSeconds = 0.0;
    double numpySeconds = 0.0;
    for (auto _ : state) {
        // Only the push is reported as iteration time; numpy's pass over the same array follows
        // outside it, which is why the benchmarks are registered with UseManualTime.
        const auto begin = std::chrono::steady_clock::now();
        node->updateInputWidget("in", image);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(elapsed);
        nodeSeconds += elapsed;
        numpySeconds += ns["numpy_range"](image).cast<double>();
    }
    // Without a stored image the ratio would not describe an accepted push, so the run is marked
    // as failed.
    if (node->imageData().is_none())
        state.SkipWithError("the image was not accepted");
    state.counters["ratio_to_numpy_min_max"] = nodeSeconds / numpySeconds;
}

void BM_Push8192SquareUint16(benchmark::State& state)
{
    // The fixed seed repeats the same pixels in each run; 8192 x 8192 two-byte values make 128
    // MiB.
    pushInto(state, "__import__('numpy').random.default_rng(1).integers(0, 65535, (8192, 8192), dtype='uint16')");
}
BENCHMARK(BM_Push8192SquareUint16)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Push100FrameStack(benchmark::State& state)
{
    pushInto(state, "__import__('numpy').random.default_rng(2).integers(0, 65535, (100, 512, 512), dtype='uint16')");
}
BENCHMARK(BM_Push100FrameStack)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    py::scoped_interpreter interpreter;
    // Resolved from the executable's directory, which needs the application object, and put first
    // in sys.path so it is searched before the other entries.
    const QString package = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../python"));
    py::module_::import("sys").attr("path").attr("insert")(0, package.toStdString());
    py::module_::import("logging").attr("disable")(py::module_::import("logging").attr("INFO"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Drops the dict's reference while the interpreter still runs and leaves the static empty, so
    // its destructor at exit has nothing to release.
    pythonNamespace().release().dec_ref();
    return 0;
}
