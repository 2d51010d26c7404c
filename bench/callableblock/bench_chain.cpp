// The function node's own cost, against the same Python calls in a plain loop timed in the same
// run:
//   NumpyAddChain     100 nodes wrapping numpy.add on a 4-element array, each run pulling from its
//                     upstream record, calling, recording and pushing to the next
//   OpenCvChain       20 OpenCV nodes on a 1024 x 1024 image (grey or colour): GaussianBlur 5x5,
//                     medianBlur 5, Canny 50/150, dilate 3x3, threshold 127, cycling, with every
//                     parameter typed into its widget
//   AutoRunLatency    the same 20 nodes with AutoRun on: from an edit of the first node's
//                     parameter to the last node's new value, with the event loop turning
// Counters are medians over the iterations (the two sides take turns going first): the editor's
// time and the plain loop's, their ratio and difference, and for the OpenCV chain each side's time
// outside the OpenCV calls (both free the previous results there, which with images of a megabyte
// and more costs tens of microseconds per step on either side) and the page faults of the process
// during each side's run (fresh pages taken for buffers: zero when freed memory is reused).
// Widgets are not drawn here (no window), so no pushed value is ever turned into text; in the
// editor that happens once per drawn widget and value, outside the run.
//
// run_bench.py runs this with repetitions and writes results.md (medians).

#include <pybind11/embed.h>

#include "core/callableblock/callableblock.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace py = pybind11;
using plexora::callable::CallableBlock;

namespace {

constexpr int kNumpyChainLength = 100;
constexpr int kOpenCvChainLength = 20;

py::dict& pythonNamespace()
{
    static py::dict ns;
    return ns;
}

void defineFunctions()
{
    py::exec(R"(
import inspect, time
import cv2, numpy

def add(x1, x2):
    return numpy.add(x1, x2)

def plain_add_chain(n, x):
    start = time.perf_counter()
    for _ in range(n):
        x = add(x, 1)
    return time.perf_counter() - start

# Time spent inside the OpenCV calls, on whichever side calls them (the same small cost on both).
CALL_SECONDS = [0.0]
def timed(function):
    def call(**arguments):
        start = time.perf_counter()
        result = function(**arguments)
        CALL_SECONDS[0] += time.perf_counter() - start
        return result
    call.__signature__ = inspect.signature(function)
    call.__name__ = function.__name__
    return call

@timed
def gaussian_blur(src, ksize, sigmaX):
    return cv2.GaussianBlur(src, ksize, sigmaX)
@timed
def median_blur(src, ksize):
    return cv2.medianBlur(src, ksize)
@timed
def canny(image, threshold1, threshold2):
    return cv2.Canny(image, threshold1, threshold2)
@timed
def dilate(src, size):
    return cv2.dilate(src, numpy.ones((size, size), numpy.uint8))
@timed
def threshold(src, thresh, maxval):
    return cv2.threshold(src, thresh, maxval, cv2.THRESH_BINARY)[1]

# (function, input port, parameters as the plain loop passes them, the same typed into widgets)
OPS = [
    (gaussian_blur, 'src', {'ksize': (5, 5), 'sigmaX': 0}, {'ksize': '(5, 5)', 'sigmaX': '0'}),
    (median_blur, 'src', {'ksize': 5}, {'ksize': '5'}),
    (canny, 'image', {'threshold1': 50, 'threshold2': 150}, {'threshold1': '50', 'threshold2': '150'}),
    (dilate, 'src', {'size': 3}, {'size': '3'}),
    (threshold, 'src', {'thresh': 127, 'maxval': 255}, {'thresh': '127', 'maxval': '255'}),
]

def make_image(colour):
    rng = numpy.random.default_rng(1)
    shape = (1024, 1024, 3) if colour else (1024, 1024)
    return cv2.GaussianBlur(rng.integers(0, 256, shape, dtype=numpy.uint8), (9, 9), 0)

SOURCE = {}
def image_source():
    return SOURCE['image']

# One variable per step, kept until the next run replaces it, as in a script of the same graph
# (and as the nodes keep their results): the allocator then sees the same pattern on both sides.
RESULTS = {}
def plain_opencv_chain(n, x):
    start = time.perf_counter()
    for i in range(n):
        function, port, parameters, _ = OPS[i % len(OPS)]
        x = function(**{port: x}, **parameters)
        RESULTS[i] = x
    return time.perf_counter() - start
)",
             pythonNamespace());
}

/// Editor and plain-loop times of each iteration; the counters are medians over the iterations,
/// so a disturbance of one side in one iteration does not tip the comparison.
class PairedTimes {
public:
    void add(double editorSeconds, double plainSeconds)
    {
        m_editor.push_back(editorSeconds);
        m_plain.push_back(plainSeconds);
    }
    /// Time outside the wrapped calls in one iteration, on each side.
    void addOutsideCalls(double editorSeconds, double plainSeconds)
    {
        m_editorOutside.push_back(editorSeconds);
        m_plainOutside.push_back(plainSeconds);
    }
    /// Page faults of the process during one iteration's run, on each side.
    void addFaults(long editorFaults, long plainFaults)
    {
        m_editorFaults.push_back(static_cast<double>(editorFaults));
        m_plainFaults.push_back(static_cast<double>(plainFaults));
    }
    double editor() const { return median(m_editor); }
    double editorFaults() const { return median(m_editorFaults); }
    double plainFaults() const { return median(m_plainFaults); }
    double editorOutsideCalls() const { return median(m_editorOutside); }
    double plainOutsideCalls() const { return median(m_plainOutside); }
    double plain() const { return median(m_plain); }
    double ratio() const { return medianOf([](double e, double p) { return e / p; }); }
    double added() const { return medianOf([](double e, double p) { return e - p; }); }
    /// The editor's time inside the wrapped calls over the plain loop's, median over iterations.
    double insideCallsAdded() const
    {
        std::vector<double> values;
        for (std::size_t i = 0; i < m_editorOutside.size(); ++i)
            values.push_back((m_editor[i] - m_editorOutside[i]) - (m_plain[i] - m_plainOutside[i]));
        return median(values);
    }

private:
    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }
    template <class Fn>
    double medianOf(Fn fn) const
    {
        std::vector<double> values;
        for (std::size_t i = 0; i < m_editor.size(); ++i)
            values.push_back(fn(m_editor[i], m_plain[i]));
        return median(values);
    }
    std::vector<double> m_editor;
    std::vector<double> m_plain;
    std::vector<double> m_editorOutside;
    std::vector<double> m_plainOutside;
    std::vector<double> m_editorFaults;
    std::vector<double> m_plainFaults;
};

/// Minor page faults of the whole process so far (OpenCV's worker threads included).
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <class Fn>
double secondsOf(Fn fn)
{
    const auto begin = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

CallableBlock* addNode(nodegraph::NodeGraph& graph, const py::object& function)
{
    const auto record = plexora::callable::createFromFunction(function);
    if (!graph.node_factory().has(record.identifier + '.' + record.className))
        plexora::callable::registerCallableType(graph.node_factory(), record);
    return dynamic_cast<CallableBlock*>(graph.create_node(record.identifier + '.' + record.className));
}

void BM_NumpyAddChain(benchmark::State& state)
{
    py::dict& ns = pythonNamespace();
    nodegraph::NodeGraph graph;
    std::vector<CallableBlock*> chain;
    for (int i = 0; i < kNumpyChainLength; ++i) {
        CallableBlock* node = addNode(graph, ns["add"]);
        node->get_widget("x2")->set_value(QStringLiteral("1"));
        if (i > 0)
            chain.back()->get_output("result")->connect_to(node->get_input("x1"));
        chain.push_back(node);
    }
    chain.front()->get_widget("x1")->set_value(QStringLiteral("[1.0, 2.0, 3.0, 4.0]"));
    const py::object start = py::module_::import("numpy").attr("array")(py::make_tuple(1.0, 2.0, 3.0, 4.0));

    PairedTimes times;
    bool plainFirst = false;
    for (auto _ : state) {
        // The two sides take turns going first.
        plainFirst = !plainFirst;
        double plain = plainFirst ? ns["plain_add_chain"](kNumpyChainLength, start).cast<double>() : 0.0;
        const double editor = secondsOf([&] {
            for (CallableBlock* node : chain)
                node->on_run_clicked();
        });
        if (!plainFirst)
            plain = ns["plain_add_chain"](kNumpyChainLength, start).cast<double>();
        state.SetIterationTime(editor);
        times.add(editor, plain);
    }
    if (!chain.back()->isResultValid())
        state.SkipWithError("the chain did not evaluate");
    state.counters["ratio_to_plain_python"] = times.ratio();
    state.counters["overhead_us_per_node"] = times.added() / kNumpyChainLength * 1e6;
    state.counters["plain_us_per_call"] = times.plain() / kNumpyChainLength * 1e6;
}
BENCHMARK(BM_NumpyAddChain)->UseManualTime()->Unit(benchmark::kMillisecond);

/// A source node holding the image, then the 20 OpenCV nodes with their widgets filled in.
struct OpenCvChain {
    nodegraph::NodeGraph graph;
    CallableBlock* source = nullptr;
    std::vector<CallableBlock*> chain;
    py::object image;

    explicit OpenCvChain(bool colour)
    {
        py::dict& ns = pythonNamespace();
        image = ns["make_image"](colour);
        ns["SOURCE"]["image"] = image;
        source = addNode(graph, ns["image_source"]);
        source->on_run_clicked();
        const py::list ops = ns["OPS"];
        for (int i = 0; i < kOpenCvChainLength; ++i) {
            const py::tuple op = ops[i % py::len(ops)];
            CallableBlock* node = addNode(graph, op[0]);
            for (auto [name, text] : py::dict(op[3]))
                node->get_widget(QString::fromStdString(py::str(name)))->set_value(QString::fromStdString(py::str(text)));
            nodegraph::BaseNode* upstream = chain.empty() ? source : chain.back();
            upstream->get_output("result")->connect_to(node->get_input(QString::fromStdString(op[1].cast<std::string>())));
            chain.push_back(node);
        }
    }

    double plainSeconds()
    {
        return pythonNamespace()["plain_opencv_chain"](kOpenCvChainLength, image).cast<double>();
    }
};

void reportAgainstPlain(benchmark::State& state, const PairedTimes& times)
{
    state.counters["editor_ms"] = times.editor() * 1e3;
    state.counters["plain_ms"] = times.plain() * 1e3;
    state.counters["ratio_to_plain_python"] = times.ratio();
    state.counters["added_ms"] = times.added() * 1e3;
    state.counters["editor_outside_calls_ms"] = times.editorOutsideCalls() * 1e3;
    state.counters["plain_outside_calls_ms"] = times.plainOutsideCalls() * 1e3;
    state.counters["inside_calls_added_ms"] = times.insideCallsAdded() * 1e3;
    state.counters["editor_page_faults"] = times.editorFaults();
    state.counters["plain_page_faults"] = times.plainFaults();
}

void BM_OpenCvChain(benchmark::State& state)
{
    OpenCvChain bench(state.range(0) != 0);
    PairedTimes times;
    bool plainFirst = false;
    for (auto _ : state) {
        plainFirst = !plainFirst;
        py::list calls = pythonNamespace()["CALL_SECONDS"];
        long plainFaults = 0;
        const auto timePlain = [&] {
            calls[0] = 0.0;
            const long faultsBefore = pageFaults();
            const double seconds = bench.plainSeconds();
            plainFaults = pageFaults() - faultsBefore;
            return std::make_pair(seconds, seconds - calls[0].cast<double>());
        };
        std::pair<double, double> plain = plainFirst ? timePlain() : std::make_pair(0.0, 0.0);
        calls[0] = 0.0;
        const long faultsBefore = pageFaults();
        const double editor = secondsOf([&] {
            for (CallableBlock* node : bench.chain)
                node->on_run_clicked();
        });
        const long editorFaults = pageFaults() - faultsBefore;
        const double editorOutside = editor - calls[0].cast<double>();
        if (!plainFirst)
            plain = timePlain();
        state.SetIterationTime(editor);
        times.add(editor, plain.first);
        times.addOutsideCalls(editorOutside, plain.second);
        times.addFaults(editorFaults, plainFaults);
    }
    if (!bench.chain.back()->isResultValid())
        state.SkipWithError(bench.chain.back()->lastErrorMessage().value_or("the chain did not evaluate").c_str());
    reportAgainstPlain(state, times);
}
BENCHMARK(BM_OpenCvChain)->ArgName("colour")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AutoRunLatency(benchmark::State& state)
{
    OpenCvChain bench(false);
    CallableBlock* last = bench.chain.back();
    for (CallableBlock* node : bench.chain)
        node->makeControlPanel()->set_autorun(true);
    const auto settle = [&](const py::object& before) {
        QElapsedTimer guard;
        guard.start();
        while (!(last->isResultValid() && !py::object(last->outputValues()["result"]).is(before)) && guard.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    settle(py::none());
    nodegraph::NodeBaseWidget* sigma = bench.chain.front()->get_widget("sigmaX");

    PairedTimes times;
    bool flip = false;
    for (auto _ : state) {
        const py::object before = last->outputValues()["result"];
        flip = !flip;
        const double editor = secondsOf([&] {
            // The same value in another spelling: the first node is stale and the chain recomputes.
            sigma->set_value(flip ? QStringLiteral("0.0") : QStringLiteral("0"));
            settle(before);
        });
        state.SetIterationTime(editor);
        times.add(editor, bench.plainSeconds());
    }
    if (!last->isResultValid())
        state.SkipWithError("the chain did not finish");
    reportAgainstPlain(state, times);
}
BENCHMARK(BM_AutoRunLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    py::scoped_interpreter interpreter;
    const QString package = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../python"));
    py::module_::import("sys").attr("path").attr("insert")(0, package.toStdString());
    plexora::callable::setUpCallableModule();
    defineFunctions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pythonNamespace().release().dec_ref();
    return 0;
}
