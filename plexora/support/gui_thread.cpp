#include "support/gui_thread.hpp"

#include "common/gil.hpp"

#include <pybind11/pybind11.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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
    : std::runtime_error("the GUI thread did not take the call within " + std::to_string(waited.count())
                         + " ms: it is busy, or waiting for this thread; call from the GUI thread, or while it "
                           "processes events")
{
}

void runOnGuiThread(const std::function<void()>& work, std::chrono::milliseconds takeWithin)
{
    if (onGuiThread()) {
        work();
        return;
    }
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
        std::unique_lock lock(handoff->mutex);
        if (!handoff->changed.wait_for(lock, takeWithin, [&] { return handoff->state != Handoff::State::Waiting; }))
            handoff->state = Handoff::State::Withdrawn;
        else
            handoff->changed.wait(lock, [&] { return handoff->state == Handoff::State::Done; });
    });
    if (handoff->state == Handoff::State::Withdrawn)
        throw GuiThreadBusy(takeWithin);
    if (handoff->error)
        std::rethrow_exception(handoff->error);
}

} // namespace plexora
