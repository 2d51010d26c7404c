#include "support/gui_thread.hpp"

#include "common/gil.hpp"

#include <pybind11/pybind11.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace py = pybind11;

namespace plexora {

namespace {

/// The state of work handed to the GUI thread, shared by both threads: whichever comes first,
/// the GUI thread taking it or the caller giving up, decides.
struct Handoff {
    enum class State { Waiting, Taken, Withdrawn, Done };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Waiting;
    std::exception_ptr error;
};

/// Turns of the GUI thread's event loop. A GUI thread that is busy but still turning its loop
/// will take the work; one that turns no more (it waits, perhaps for the caller) will not.
std::atomic<unsigned long> guiLoopTurns{0};

void countGuiLoopTurns()
{
    static std::once_flag connected;
    std::call_once(connected, [] {
        const QCoreApplication* app = QCoreApplication::instance();
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { ++guiLoopTurns; });
    });
}

/// How long a caller waits at most for a GUI thread that keeps turning its loop without taking
/// the work, so that nothing waits for ever.
constexpr std::chrono::seconds kLongestWaitForATurningLoop{20};

} // namespace

bool onGuiThread()
{
    if (const QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    py::gil_scoped_acquire gil;
    const py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

GuiThreadBusy::GuiThreadBusy(std::chrono::milliseconds waited)
    : std::runtime_error("the GUI thread did not take the call: its event loop did not turn for "
                         + std::to_string(waited.count())
                         + " ms (it is busy, or waiting for this thread); call from the GUI thread, or while it "
                           "processes events")
{
}

void runOnGuiThread(const std::function<void()>& work, std::chrono::milliseconds takeWithin)
{
    if (onGuiThread()) {
        work();
        return;
    }
    countGuiLoopTurns();
    auto handoff = std::make_shared<Handoff>();
    // `work` lives in the caller's frame: the GUI thread runs it only while the caller waits.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handoff, &work] {
            {
                const std::lock_guard lock(handoff->mutex);
                if (handoff->state == Handoff::State::Withdrawn)
                    return;
                handoff->state = Handoff::State::Taken;
            }
            try {
                py::gil_scoped_acquire gil;
                work();
            } catch (...) {
                handoff->error = std::current_exception();
            }
            {
                const std::lock_guard lock(handoff->mutex);
                handoff->state = Handoff::State::Done;
            }
            handoff->changed.notify_all();
        },
        Qt::QueuedConnection);
    withGilReleased([&] {
        const auto taken = [&] { return handoff->state != Handoff::State::Waiting; };
        const auto giveUpAt = std::chrono::steady_clock::now() + kLongestWaitForATurningLoop;
        std::unique_lock lock(handoff->mutex);
        // Wait while the GUI thread's loop keeps turning (working through what a load left to do
        // is no deadlock); give up after a whole `takeWithin` in which it did not turn once.
        for (;;) {
            const unsigned long turnsBefore = guiLoopTurns.load();
            if (handoff->changed.wait_for(lock, takeWithin, taken))
                break;
            if (guiLoopTurns.load() == turnsBefore || std::chrono::steady_clock::now() >= giveUpAt) {
                handoff->state = Handoff::State::Withdrawn;
                break;
            }
        }
        if (handoff->state != Handoff::State::Withdrawn)
            handoff->changed.wait(lock, [&] { return handoff->state == Handoff::State::Done; });
    });
    if (handoff->state == Handoff::State::Withdrawn)
        throw GuiThreadBusy(takeWithin);
    if (handoff->error)
        std::rethrow_exception(handoff->error);
}

} // namespace plexora
