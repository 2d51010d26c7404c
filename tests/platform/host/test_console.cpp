// Kernelboard runs code in its in-process kernel and shows output, results and errors; an
// interrupt stops running code and leaves the console usable, also while the code pumps events.

#include "host/console_input.hpp"
#include "host/host_python.hpp"
#include "host/interrupt_gate.hpp"
#include "host/kernelboard.hpp"
#include "host/python_kernel.hpp"
#include "host_test_support.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

namespace py = pybind11;
using orvane::Kernelboard;
using orvane::PythonKernel;

namespace {

// Runs code through a Kernelboard in the test's own Python interpreter and checks both ends of a
// run: the Result that runFinished carries and the text left in the transcript. The run is over
// when execute() returns, so the tests read both straight after the call. Stop requests come from
// a second thread, from a timer handler nested in the script's event pump, or from a trace hook.
// Consoles are made anew for each test, but the interpreter and its sys module outlive them, so
// state left there reaches later tests.
struct RunCase {
    const char* name;
    const char* code;
    PythonKernel::Status status;
    // Each text is searched for separately, so neither their order nor additional output matters.
    std::vector<const char*> shown;  // texts the transcript must contain
};

class ConsoleRuns : public testing::TestWithParam<RunCase> {};

// A widget that counts how often it is painted.
class PaintCounter : public QWidget {
public:
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::darkCyan);
        ++paints;
    }
};

} // namespace

TEST_P(ConsoleRuns, ShowsOutputResultsAndErrors)
{
    Kernelboard console;
    PythonKernel::Result result;
    // Connected before execute(), because the signal has already passed once that call returns.
    QObject::connect(console.kernel(), &PythonKernel::runFinished,
                     [&](const PythonKernel::Result& finished, bool) { result = finished; });
    console.execute(QString::fromUtf8(GetParam().code));
    EXPECT_EQ(result.status, GetParam().status);
    const QString transcript = console.transcript();
    for (const char* text : GetParam().shown)
        EXPECT_TRUE(transcript.contains(QString::fromUtf8(text))) << text << "\n--- transcript:\n"
                                                                  << transcript.toStdString();
}

// In the second case the assignment runs first, then the value of the last line, 20 + 22, appears
// as Out[1]. SystemExit counts as an ordinary error of the run, so the test process goes on.
INSTANTIATE_TEST_SUITE_P(
    Kernelboard, ConsoleRuns,
    testing::Values(
        RunCase{"print", "print('hello', 42)", PythonKernel::Status::Ok, {"In [1]: print('hello', 42)", "hello 42"}},
        RunCase{"last_expression_is_shown", "x = 20\nx + 22", PythonKernel::Status::Ok,
                {"In [1]: x = 20", "...: x + 22", "Out[1]: 42"}},
        RunCase{"none_result_is_not_shown", "None", PythonKernel::Status::Ok, {"In [1]: None"}},
        RunCase{"stderr", "import sys\nsys.stderr.write('careful\\n')", PythonKernel::Status::Ok, {"careful"}},
        RunCase{"error_with_traceback", "def f():\n    return 1 / 0\nf()", PythonKernel::Status::Error,
                {"Traceback (most recent call last)", "return 1 / 0", "ZeroDivisionError: division by zero"}},
        RunCase{"syntax_error", "def (", PythonKernel::Status::Error, {"SyntaxError"}},
        RunCase{"exit_does_not_end_the_host", "raise SystemExit(3)", PythonKernel::Status::Error, {"SystemExit: 3"}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(Kernelboard, NamesLiveInTheUserNamespaceAcrossRuns)
{
    Kernelboard console;
    console.execute(QStringLiteral("import math\nradius = 2.0"));
    // Works only if math and radius survive from the first run: pi * 4 is 12.56637, rounded to
    // 12.566. The second run takes number 2.
    console.execute(QStringLiteral("round(math.pi * radius ** 2, 3)"));
    EXPECT_TRUE(console.transcript().contains(QStringLiteral("Out[2]: 12.566")));
    py::dict userNamespace = console.kernel()->userNamespace();
    EXPECT_EQ(userNamespace["radius"].cast<double>(), 2.0);
    // The underscore holds the value last shown, as in Python's own prompt.
    EXPECT_EQ(userNamespace["_"].cast<double>(), 12.566);
}

TEST(Kernelboard, HiddenRunsTakeNoNumberAndShowNoInput)
{
    Kernelboard console;
    // The flag hides the run. Its name still lands in the namespace, so the next run gives 7 * 6 =
    // 42 and takes number 1.
    console.execute(QStringLiteral("secret = 7"), true);
    console.execute(QStringLiteral("secret * 6"));
    EXPECT_FALSE(console.transcript().contains(QStringLiteral("secret = 7")));
    EXPECT_TRUE(console.transcript().contains(QStringLiteral("Out[1]: 42")));
}

TEST(Kernelboard, RestoresStandardStreamsAfterARun)
{
    Kernelboard console;
    py::module_ sys = py::module_::import("sys");
    py::object before = sys.attr("stdout");
    // The division raises, so the streams have to be put back on the error path too.
    console.execute(QStringLiteral("1/0"));
    EXPECT_TRUE(py::object(sys.attr("stdout")).is(before));
}

TEST(Kernelboard, TypedInputRunsWhenCompleteAndIsKeptInHistory)
{
    Kernelboard console;
    EXPECT_FALSE(console.kernel()->isCompleteInput(QStringLiteral("for i in range(3):")));
    // A block stays open after its last body line until a further line follows; one holding only
    // spaces is enough, as the fourth check shows.
    EXPECT_FALSE(console.kernel()->isCompleteInput(QStringLiteral("for i in range(3):\n    print(i)")));
    EXPECT_TRUE(console.kernel()->isCompleteInput(QStringLiteral("for i in range(3):\n    print(i)\n")));
    EXPECT_TRUE(console.kernel()->isCompleteInput(QStringLiteral("for i in range(3):\n    print(i)\n    ")));
    EXPECT_TRUE(console.kernel()->isCompleteInput(QStringLiteral("x = 1")));
    // Broken code counts as complete: more typing could not finish it, and running it reports the
    // syntax error.
    EXPECT_TRUE(console.kernel()->isCompleteInput(QStringLiteral("def (")));
    // Both lines arrive as one submission, so they make one history entry and one result, 0 + 1 +
    // 2 + 3 + 4 = 10.
    Q_EMIT console.input()->submitted(QStringLiteral("total = sum(range(5))\ntotal"));
    EXPECT_TRUE(console.transcript().contains(QStringLiteral("Out[1]: 10")));
    ASSERT_EQ(console.history().size(), 1);
    EXPECT_TRUE(console.input()->toPlainText().isEmpty());
}

TEST(Kernelboard, InterruptStopsARunningLoopAndTheConsoleStaysUsable)
{
    Kernelboard console;
    // The loop announces that it runs; the stop comes from another thread, as from a signal.
    const py::object looping = py::module_::import("threading").attr("Event")();
    console.kernel()->userNamespace()["looping"] = looping;
    std::thread stopper([&looping] {
        {
            // Calling into Python needs the GIL. Event.wait() releases it while blocked, which
            // lets the loop on the main thread run. The scope ends before interrupt(), so this
            // thread no longer holds the lock then.
            py::gil_scoped_acquire gil;
            looping.attr("wait")();
        }
        PythonKernel::interrupt();
    });
    PythonKernel::Result result;
    QObject::connect(console.kernel(), &PythonKernel::runFinished,
                     [&](const PythonKernel::Result& finished, bool) { result = finished; });
    // The event is set after the first increment, so n is at least 1 by the time the stop can
    // arrive.
    console.execute(QStringLiteral("n = 0\nwhile True:\n    n += 1\n    looping.set()"));
    // Only the interrupt ends the loop, and the stopper sends it after giving up the GIL, so this
    // join cannot wait on a lock the main thread holds.
    stopper.join();
    EXPECT_EQ(result.status, PythonKernel::Status::Interrupted);
    EXPECT_TRUE(console.transcript().contains(QStringLiteral("KeyboardInterrupt")));
    EXPECT_GT(console.kernel()->userNamespace()["n"].cast<long>(), 0);

    // The interrupted run used up number 1, so this result is Out[2].
    console.execute(QStringLiteral("6 * 7"));
    EXPECT_EQ(result.status, PythonKernel::Status::Ok);
    EXPECT_TRUE(console.transcript().contains(QStringLiteral("Out[2]: 42")));
}

TEST(Kernelboard, InterruptWhileNothingRunsDoesNotHitLaterCode)
{
    Kernelboard console;
    PythonKernel::interrupt();
    PythonKernel::Result result;
    QObject::connect(console.kernel(), &PythonKernel::runFinished,
                     [&](const PythonKernel::Result& finished, bool) { result = finished; });
    // A long loop gives a leftover interrupt plenty of chances to surface. The full sum, 99999 *
    // 100000 / 2 = 4999950000, proves that no pass was cut short.
    console.execute(QStringLiteral("total = 0\nfor i in range(100000):\n    total += i"));
    EXPECT_EQ(result.status, PythonKernel::Status::Ok);
    EXPECT_EQ(console.kernel()->userNamespace()["total"].cast<long>(), 4999950000L);
}

TEST(Kernelboard, ScriptPumpingEventsIsStoppedWhileTheWindowKeepsPainting)
{
    // The script below imports PySide6, so the shim must be in place before it runs.
    ASSERT_TRUE(orvane::installQtShim());
    Kernelboard console;
    PaintCounter canvas;
    canvas.resize(120, 80);
    canvas.show();
    // Lets the show and first paint events pass before the counting starts.
    host_test::spin(50);

    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &canvas, qOverload<>(&QWidget::update));
    // Each timeout only asks for a repaint; during the run it is delivered when the script pumps
    // events.
    repaint.start(10);
    int paintsAtStop = -1;
    int paintsAtStart = -1;
    // The stop arrives like a Stop button click: from a handler nested in the script's event pump.
    QTimer::singleShot(400, &console, [&] {
        paintsAtStop = canvas.paints.load();
        console.interruptKernel();
    });
    // The baseline is taken as the run starts, so paints from the earlier spin do not count. At
    // one request every 10 ms, the wait of 400 ms allows some 40 paints, far above the 5 required.
    QObject::connect(console.kernel(), &PythonKernel::runStarted, [&] { paintsAtStart = canvas.paints.load(); });
    PythonKernel::Result result;
    QObject::connect(console.kernel(), &PythonKernel::runFinished,
                     [&](const PythonKernel::Result& finished, bool) { result = finished; });

    // The loop has no end of its own. Its processEvents() call lets both timers fire, including
    // the one that stops it.
    console.execute(QStringLiteral("import time\n"
                                   "from PySide6.QtWidgets import QApplication\n"
                                   "passes = 0\n"
                                   "while True:\n"
                                   "    passes += 1\n"
                                   "    time.sleep(0.005)\n"
                                   "    QApplication.instance().processEvents()\n"));
    repaint.stop();
    EXPECT_EQ(result.status, PythonKernel::Status::Interrupted);
    EXPECT_TRUE(console.transcript().contains(QStringLiteral("KeyboardInterrupt")));
    EXPECT_GT(paintsAtStop - paintsAtStart, 5) << "the window did not repaint while the script ran";
    EXPECT_GT(console.kernel()->userNamespace()["passes"].cast<long>(), 5);

    console.execute(QStringLiteral("'still usable'"));
    EXPECT_EQ(result.status, PythonKernel::Status::Ok);
}

TEST(Kernelboard, ExecuteCodeSignalRunsTheCode)
{
    Kernelboard console;
    // The name is read right after the emit, so the connected run has to finish before the emit
    // returns.
    Q_EMIT console.executeCode(QStringLiteral("signalled = True"));
    EXPECT_TRUE(console.kernel()->userNamespace()["signalled"].cast<bool>());
}

TEST(Kernelboard, ATraceHookLeftByAStopRequestDoesNotBreakTheConsolesOwnWork)
{
    Kernelboard console;
    PythonKernel::Result result;
    QObject::connect(console.kernel(), &PythonKernel::runFinished,
                     [&](const PythonKernel::Result& finished, bool) { result = finished; });
    // Like a stop request: the hook raises in the next Python frame, here the final expression.
    console.execute(QStringLiteral("import sys\n"
                                   "def stop(frame, event, arg):\n"
                                   "    sys.settrace(None)\n"
                                   "    raise KeyboardInterrupt('Stopped from Plexora')\n"
                                   "sys.settrace(stop)\n"
                                   "(lambda: 'never shown')()"));
    // Clears a hook that may still be set; sys is shared, so it could otherwise raise in a later
    // test.
    py::module_::import("sys").attr("settrace")(py::none());
    EXPECT_EQ(result.status, PythonKernel::Status::Interrupted);
    EXPECT_TRUE(console.transcript().contains(QStringLiteral("KeyboardInterrupt: Stopped from Plexora")));
    // The hook raises before the final expression yields its value, so there is no result to
    // number.
    EXPECT_FALSE(console.transcript().contains(QStringLiteral("Out[1]")));
}
