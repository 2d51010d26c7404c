// The background loader on a real thread with the embedded interpreter: signal order, progress,
// factories resolved on the GUI thread, failures, cancellation, refusal while running and
// clean-up. The test thread holds the GIL except while it waits for the loader.

#include "core/background_loader/background_loader.hpp"

#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace py = pybind11;
using plexora::loading::BackgroundLoader;
using plexora::PyRef;

namespace {

// Python side of the tests: named loaders, call records, a gate a loader can wait on, and a
// handler that collects the root logger's records.
const char* const kFixture = R"(
import logging, threading

calls = []
records = []
gate = threading.Event()
entered = threading.Event()

class Collect(logging.Handler):
    def emit(self, record):
        records.append((record.levelname, record.getMessage()))

root = logging.getLogger()
root.setLevel(logging.DEBUG)
for h in [h for h in root.handlers if isinstance(h, Collect)]:
    root.removeHandler(h)
root.addHandler(Collect())

class NodeA: pass
class NodeB: pass

def on_main():
    return threading.current_thread() is threading.main_thread()

def alpha():
    calls.append(("alpha", on_main()))
    return [NodeA, NodeB]

def empty():
    calls.append(("empty", on_main()))
    return []

class Unnamed:
    def __call__(self):
        calls.append(("unnamed", on_main()))
        return (NodeA, NodeB)

def single():
    return NodeA

def broken():
    raise RuntimeError("boom")

def waits():
    calls.append(("waits", on_main()))
    entered.set()
    gate.wait(5)
    return [NodeA]

def factory_a():
    calls.append(("factory", on_main()))
    return NodeA

def with_factories():
    return [NodeB, factory_a, lambda: None, lambda: 1 / 0]

import time
turns_seen = []

def slow_factory():
    turns_seen.append(event_loop_turns())
    time.sleep(0.002)
    return NodeA

def many_factories():
    return [slow_factory] * 60
)";

// Each test drives a real loader and compares the signals it sends, written as lines of text in
// m_events, with the lists kept on the Python side. The usual order is start(), then runEnded(),
// then the checks.
class BackgroundLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new dict per test gives the script new globals, so calls, records and both events
        // start out empty or unset.
        m_scope = py::dict();
        py::exec(kFixture, m_scope);
        // No context object is passed, so these lambdas run on whichever thread emits. m_events
        // has no lock, which relies on the loader emitting on the test thread.
        QObject::connect(&m_loader, &BackgroundLoader::loading_started, [this] { m_events.push_back("started"); });
        QObject::connect(&m_loader, &BackgroundLoader::loading_progress,
                         [this](int current, int total, const QString& message) {
                             m_events.push_back("progress " + std::to_string(current) + "/" + std::to_string(total)
                                                + " " + message.toStdString());
                         });
        QObject::connect(&m_loader, &BackgroundLoader::package_loaded,
                         [this](const QString& name, const PyRef& classes, double elapsed) {
                             // The signal arrives while waitUntil() pumps events without the GIL,
                             // and the lines below touch Python objects.
                             py::gil_scoped_acquire gil;
                             std::string names;
                             for (py::handle item : classes.get()) {
                                 // An item that is a class gives its own name, any other object
                                 // the name of its type. A tuple of classes kept as one item is
                                 // therefore written as "tuple".
                                 py::handle named = PyType_Check(item.ptr()) ? item : py::type::handle_of(item);
                                 names += (names.empty() ? "" : ",") + py::str(named.attr("__name__")).cast<std::string>();
                             }
                             m_events.push_back("loaded " + name.toStdString() + " [" + names + "]");
                             EXPECT_GE(elapsed, 0.0);
                         });
        QObject::connect(&m_loader, &BackgroundLoader::loading_finished,
                         [this](int total) { m_events.push_back("finished " + std::to_string(total)); });
        QObject::connect(&m_loader, &BackgroundLoader::loading_error,
                         [this](const QString& message) { m_events.push_back("error " + message.toStdString()); });
    }

    void TearDown() override
    {
        // The loader must be idle before the members are destroyed, as its signals write to them.
        // The wait gives up after 5 s like any other.
        waitUntil([this] { return m_loader.thread() == nullptr; });
    }

    // "Unnamed" is instantiated, so the loader receives a callable object without a __name__;
    // other names pass the function itself. Building the list needs the GIL, which the test thread
    // holds here.
    void start(const std::vector<const char*>& names)
    {
        py::list loaders;
        for (const char* name : names)
            loaders.append(std::string(name) == "Unnamed" ? m_scope["Unnamed"]() : m_scope[name]);
        m_loader.loadNodesAsync(PyRef(loaders));
    }

    // Runs the GUI event loop without the GIL until `done` holds (or 5 s pass).
    bool waitUntil(const std::function<bool()>& done)
    {
        // The loader's thread can't run Python code until this thread lets go. The release covers
        // the calls to `done` too, so a condition that reads Python objects must take the GIL back
        // itself.
        py::gil_scoped_release release;
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more, so a condition met by the last round of events still counts when the
        // time is up.
        return done();
    }

    // Only the last event is looked at, and rfind(..., 0) == 0 tests for a prefix. A "finished"
    // left over from an earlier run would satisfy this at once, so clear m_events before a second
    // run.
    bool runEnded()
    {
        return waitUntil([this] {
            return !m_events.empty()
                && (m_events.back().rfind("finished", 0) == 0 || m_events.back().rfind("error", 0) == 0);
        });
    }

    // Copies the Python list into C++ pairs of level and message, so the result is a snapshot. The
    // caller must hold the GIL.
    std::vector<std::pair<std::string, std::string>> records()
    {
        return m_scope["records"].cast<std::vector<std::pair<std::string, std::string>>>();
    }

    std::vector<std::pair<std::string, bool>> calls()
    {
        return m_scope["calls"].cast<std::vector<std::pair<std::string, bool>>>();
    }

    py::dict m_scope;
    BackgroundLoader m_loader;
    std::vector<std::string> m_events;
};

TEST_F(BackgroundLoaderTest, ReportsEachLoaderInOrderOffTheMainThread)
{
    start({"alpha", "empty", "Unnamed"});
    ASSERT_TRUE(runEnded());
    // The empty loader has a progress line but no "loaded" line. The total counts items: 2 from
    // alpha, 0 from empty and 1 for the tuple, which is kept whole, making 3.
    const std::vector<std::string> expected{
        "started",
        "progress 1/3 Loading alpha...",
        "loaded alpha [NodeA,NodeB]",
        "progress 2/3 Loading empty...",
        "progress 3/3 Loading Loader 3...",
        "loaded Loader 3 [tuple]",
        "finished 3",
    };
    EXPECT_EQ(m_events, expected);
    const std::vector<std::pair<std::string, bool>> expectedCalls{{"alpha", false}, {"empty", false}, {"unnamed", false}};
    EXPECT_EQ(calls(), expectedCalls);
    // Each side logs in its own order; the two threads may interleave. The worker's last line
    // follows the signal it sends, so it may come after the run's end.
    ASSERT_TRUE(waitUntil([this] {
        py::gil_scoped_acquire gil;
        return records().size() >= 4;
    }));
    const auto logged = records();
    ASSERT_EQ(logged.size(), 4u);
    // A missing message gives logged.size(), here 4. The checks against 4 below thus prove that
    // the last message of each side is present.
    auto position = [&logged](const std::string& message) {
        return std::find(logged.begin(), logged.end(), std::pair<std::string, std::string>{"INFO", message}) - logged.begin();
    };
    EXPECT_LT(position("Worker: Emitting finished signal with 3 nodes loaded"), position("Worker: finished signal emitted"));
    EXPECT_LT(position("Worker: Emitting finished signal with 3 nodes loaded"),
              position("BackgroundLoader: Emitting loading_finished signal with 3 nodes"));
    EXPECT_LT(position("BackgroundLoader: Emitting loading_finished signal with 3 nodes"),
              position("BackgroundLoader: loading_finished signal emitted"));
    EXPECT_LT(position("BackgroundLoader: loading_finished signal emitted"), 4);
    EXPECT_LT(position("Worker: finished signal emitted"), 4);
}

TEST_F(BackgroundLoaderTest, EmptyListStartsAndFinishesWithZero)
{
    start({});
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(m_events, (std::vector<std::string>{"started", "finished 0"}));
}

TEST_F(BackgroundLoaderTest, SingleResultBecomesAList)
{
    start({"single"});
    ASSERT_TRUE(runEnded());
    // Index 0 is "started" and index 1 the progress line, so the package is at 2.
    EXPECT_EQ(m_events[2], "loaded single [NodeA]");
    EXPECT_EQ(m_events.back(), "finished 1");
}

TEST_F(BackgroundLoaderTest, FactoriesAreCalledOnTheGuiThreadAndCountedBeforeThat)
{
    start({"with_factories"});
    ASSERT_TRUE(runEnded());
    // Of the four entries, the class NodeB is kept and factory_a yields NodeA; the factory
    // returning None and the one dividing by zero add nothing. The final count is still 4, as it
    // was taken before the factories ran.
    EXPECT_EQ(m_events[2], "loaded with_factories [NodeB,NodeA]");
    EXPECT_EQ(m_events.back(), "finished 4");
    EXPECT_EQ(calls(), (std::vector<std::pair<std::string, bool>>{{"factory", true}}));
    // The worker logs on its own thread, so only the GUI side's record is looked for.
    const auto logged = records();
    const std::pair<std::string, std::string> warning{"WARNING", "Failed to create node class from factory: division by zero"};
    EXPECT_EQ(std::count(logged.begin(), logged.end(), warning), 1);
}

// Sixty factories of 2 ms each are far more than one slice: the GUI thread's other events run
// between the slices, and the package is still reported once, in its place.
TEST_F(BackgroundLoaderTest, ManyFactoriesResolveInSlicesBetweenOtherEvents)
{
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    // An interval of 0 fires on each pass of the event loop, so `turns` works as a clock of
    // passes.
    ticker.start(0);
    // Must be in place before the run starts: slow_factory looks this name up when it is called
    // and records the pass it ran in.
    m_scope["event_loop_turns"] = py::cpp_function([&turns] { return turns; });
    start({"many_factories", "alpha"});
    ASSERT_TRUE(runEnded());
    ticker.stop();
    std::vector<int> seen = m_scope["turns_seen"].cast<std::vector<int>>();
    ASSERT_EQ(seen.size(), 60u);
    std::sort(seen.begin(), seen.end());
    // std::unique drops only neighbouring repeats, hence the sort. More than 2 distinct values
    // means the factories were spread over at least three passes.
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 2) << "the event loop ran between slices";
    ASSERT_EQ(m_events.size(), 6u);
    EXPECT_EQ(m_events[2].substr(0, 28), "loaded many_factories [NodeA");
    // 59 commas separate 60 names, so no factory result was lost between slices.
    EXPECT_EQ(std::count(m_events[2].begin(), m_events[2].end(), ','), 59);
    EXPECT_EQ(m_events[3], "progress 2/2 Loading alpha...");
    EXPECT_EQ(m_events[4], "loaded alpha [NodeA,NodeB]");
    // 60 from the factories plus 2 from alpha.
    EXPECT_EQ(m_events[5], "finished 62");
}

TEST_F(BackgroundLoaderTest, FailingLoaderIsLoggedAndTheRunGoesOn)
{
    start({"broken", "alpha"});
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(m_events.back(), "finished 2");
    // The failed loader leaves no "loaded" line, so the next loader's progress follows directly.
    EXPECT_EQ(m_events[2], "progress 2/2 Loading alpha...");
    const auto logged = records();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged[0], (std::pair<std::string, std::string>{"WARNING", "Error in broken: boom"}));
}

TEST_F(BackgroundLoaderTest, CancellingDuringALoaderReportsItThenStops)
{
    start({"waits", "alpha", "empty"});
    // Waits until the loader is really blocked on the gate, so the cancel falls in the middle of a
    // call and not before it.
    ASSERT_TRUE(waitUntil([this] { py::gil_scoped_acquire gil; return m_scope["entered"].attr("is_set")().cast<bool>(); }));
    // Cancel before opening the gate. In the other order the worker could already have moved on to
    // alpha.
    m_loader.cancelLoading();
    m_scope["gate"].attr("set")();
    ASSERT_TRUE(runEnded());
    const std::vector<std::string> expected{
        "started",
        "progress 1/3 Loading waits...",
        "loaded waits [NodeA]",
        "error Loading cancelled by user",
    };
    EXPECT_EQ(m_events, expected);
    // Only "waits" was called; alpha and empty were never reached.
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(BackgroundLoaderTest, SecondStartWhileRunningIsRefused)
{
    start({"waits"});
    ASSERT_TRUE(waitUntil([this] { py::gil_scoped_acquire gil; return m_scope["entered"].attr("is_set")().cast<bool>(); }));
    // Kept to show that the refused start leaves the same thread in place.
    QThread* running = m_loader.thread();
    start({"alpha"});
    EXPECT_EQ(m_loader.thread(), running);
    m_scope["gate"].attr("set")();
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "started"), 1);
    // The first worker is still held at the gate when the second start is refused, so the refusal
    // is the first record.
    EXPECT_EQ(records().front(), (std::pair<std::string, std::string>{"WARNING", "Warning: Node loading already in progress"}));
}

TEST_F(BackgroundLoaderTest, CleanUpReleasesTheRunAndANewRunStartsFresh)
{
    start({"alpha"});
    ASSERT_TRUE(runEnded());
    // The final signal can arrive before the thread and worker are released, so their release is
    // waited for separately.
    ASSERT_TRUE(waitUntil([this] { return m_loader.thread() == nullptr && m_loader.worker() == nullptr; }));
    // Without this, runEnded() would see the first run's "finished" and return at once.
    m_events.clear();
    start({"single"});
    EXPECT_NE(m_loader.thread(), nullptr);
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(m_events.back(), "finished 1");
}

TEST_F(BackgroundLoaderTest, WorkerCancelledBeforeItsRunCallsNoLoader)
{
    py::list loaders;
    loaders.append(m_scope["alpha"]);
    // Run directly on the test thread, with no QThread or event loop, so the signals arrive before
    // run() returns.
    plexora::loading::BackgroundLoaderWorker worker{PyRef(loaders)};
    std::vector<std::string> received;
    QObject::connect(&worker, &plexora::loading::BackgroundLoaderWorker::progress,
                     [&received](int, int, const QString&) { received.push_back("progress"); });
    QObject::connect(&worker, &plexora::loading::BackgroundLoaderWorker::error,
                     [&received](const QString& message) { received.push_back(message.toStdString()); });
    worker.cancel();
    worker.run();
    // Not even a progress signal is sent: the cancel is noticed before the first loader.
    EXPECT_EQ(received, (std::vector<std::string>{"Loading cancelled by user"}));
    EXPECT_TRUE(calls().empty());
}

// The caller holds the GIL, as Python code ending a loader does; the loader under way needs it to
// finish, and a Python timer thread needs it to open the gate.
TEST_F(BackgroundLoaderTest, ShutdownWaitsForTheCurrentLoaderAndStartsNoOther)
{
    start({"waits", "alpha"});
    ASSERT_TRUE(waitUntil([this] { py::gil_scoped_acquire gil; return m_scope["entered"].attr("is_set")().cast<bool>(); }));
    // Opens the gate 0.1 s later from a Python thread, while this thread is already inside
    // shutdown().
    py::module_::import("threading").attr("Timer")(0.1, m_scope["gate"].attr("set")).attr("start")();
    m_loader.shutdown();
    // No events are pumped after shutdown(), so the thread and worker must be gone by the time it
    // returns.
    EXPECT_EQ(m_loader.thread(), nullptr);
    EXPECT_EQ(m_loader.worker(), nullptr);
    EXPECT_EQ(calls(), (std::vector<std::pair<std::string, bool>>{{"waits", false}}));
    // A repeated call with nothing running must simply return.
    m_loader.shutdown();
}

TEST_F(BackgroundLoaderTest, CancelWithoutAWorkerDoesNothing)
{
    m_loader.cancelLoading();
    EXPECT_EQ(m_loader.worker(), nullptr);
    EXPECT_TRUE(m_events.empty());
}

} // namespace
