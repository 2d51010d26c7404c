#include "core/background_loader/background_loader.hpp"

#include "support/guard.hpp"
#include "support/log.hpp"

#include <QTimer>

#include <string>

namespace py = pybind11;

namespace plexora::loading {
namespace {

constexpr int kQuitDelayMs = 100;

void printTraceback(py::error_already_set& err)
{
    py::module_::import("traceback").attr("print_exception")(
        err.type(), err.value(), err.trace() ? py::reinterpret_borrow<py::object>(err.trace()) : py::none());
}

} // namespace

BackgroundLoader::BackgroundLoader(QObject* parent)
    : QObject(parent)
{
}

// A run still active when its owner goes is stopped after its current loader and its thread
// releases itself.
BackgroundLoader::~BackgroundLoader()
{
    if (m_cancelFlag)
        m_cancelFlag->store(true);
    if (m_thread) {
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        m_thread->quit();
    }
}

void BackgroundLoader::loadNodesAsync(const PyObjectHolder& loaderFunctions)
{
    if (m_thread && m_thread->isRunning()) {
        log::warning("Warning: Node loading already in progress");
        return;
    }
    auto* thread = new QThread();
    auto* worker = new BackgroundLoaderWorker(loaderFunctions);
    m_thread = thread;
    m_worker = worker;
    m_cancelFlag = worker->cancelFlag();
    worker->moveToThread(thread);

    connect(thread, &QThread::started, worker, &BackgroundLoaderWorker::run);
    connect(worker, &BackgroundLoaderWorker::progress, this, &BackgroundLoader::onProgress);
    connect(worker, &BackgroundLoaderWorker::package_loaded, this, &BackgroundLoader::onPackageLoaded);
    connect(worker, &BackgroundLoaderWorker::finished, this, &BackgroundLoader::onFinished);
    connect(worker, &BackgroundLoaderWorker::error, this, &BackgroundLoader::onError);
    connect(worker, &BackgroundLoaderWorker::finished, this, &BackgroundLoader::quitSoon);
    connect(worker, &BackgroundLoaderWorker::error, this, &BackgroundLoader::quitSoon);
    // The worker lives on the run's thread: it is deleted there as the thread finishes.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, thread] { cleanup(thread); });

    emit loading_started();
    thread->start();
}

void BackgroundLoader::cancelLoading()
{
    if (m_cancelFlag)
        m_cancelFlag->store(true);
}

void BackgroundLoader::onProgress(int current, int total, const QString& message)
{
    guarded("BackgroundLoader._on_progress", [&] { emit loading_progress(current, total, message); });
}

py::list resolveFactories(const py::handle& nodeClasses)
{
    py::list resolved;
    for (py::handle item : nodeClasses) {
        const bool isFactory = PyCallable_Check(item.ptr()) && !PyType_Check(item.ptr());
        if (!isFactory) {
            resolved.append(item);
            continue;
        }
        try {
            py::object nodeClass = item();
            const int truth = PyObject_IsTrue(nodeClass.ptr());
            if (truth < 0)
                throw py::error_already_set();
            if (truth == 1)
                resolved.append(nodeClass);
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            py::module_::import("logging").attr("getLogger")().attr("warning")(
                "Failed to create node class from factory: %s", err.value());
            printTraceback(err);
        }
    }
    return resolved;
}

void BackgroundLoader::onPackageLoaded(const QString& packageName, const PyObjectHolder& nodeClasses,
                                       double elapsedTime)
{
    guarded("BackgroundLoader._on_package_loaded", [&] {
        PyObjectHolder delivered = nodeClasses;
        {
            py::gil_scoped_acquire gil;
            try {
                delivered = PyObjectHolder(resolveFactories(nodeClasses.object()));
            } catch (py::error_already_set& err) {
                if (!err.matches(PyExc_Exception))
                    throw;
            }
        }
        emit package_loaded(packageName, delivered, elapsedTime);
    });
}

void BackgroundLoader::onFinished(int totalNodes)
{
    guarded("BackgroundLoader._on_finished", [&] {
        log::info("BackgroundLoader: Emitting loading_finished signal with " + std::to_string(totalNodes) + " nodes");
        emit loading_finished(totalNodes);
        log::info("BackgroundLoader: loading_finished signal emitted");
    });
}

void BackgroundLoader::onError(const QString& errorMessage)
{
    guarded("BackgroundLoader._on_error", [&] { emit loading_error(errorMessage); });
}

void BackgroundLoader::quitSoon()
{
    QPointer<QThread> thread = m_thread;
    QTimer::singleShot(kQuitDelayMs, this, [thread] {
        if (thread)
            thread->quit();
    });
}

// Releases the run whose thread finished; a newer run's thread and worker stay held.
void BackgroundLoader::cleanup(QThread* finishedThread)
{
    guarded("BackgroundLoader._cleanup", [&] {
        finishedThread->deleteLater();
        if (m_thread == finishedThread) {
            m_thread = nullptr;
            m_worker = nullptr;
            m_cancelFlag.reset();
        }
    });
}

} // namespace plexora::loading
