#include "core/background_loader/background_loader.hpp"

#include "support/gil.hpp"
#include "support/guard.hpp"
#include "support/log.hpp"
#include "support/py_errors.hpp"
#include "support/py_log.hpp"

#include <QTimer>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace py = pybind11;

namespace plexora::loading {
namespace {

constexpr int kQuitDelayMs = 100;

// Every loader alive, for shutdownAll. The mutex is never held while Python runs.
std::mutex g_loadersMutex;
std::vector<BackgroundLoader*> g_loaders;

} // namespace

BackgroundLoader::BackgroundLoader(QObject* parent)
    : QObject(parent)
{
    const std::lock_guard lock(g_loadersMutex);
    g_loaders.push_back(this);
}

BackgroundLoader::~BackgroundLoader()
{
    {
        const std::lock_guard lock(g_loadersMutex);
        g_loaders.erase(std::remove(g_loaders.begin(), g_loaders.end(), this), g_loaders.end());
    }
    shutdown();
}

void BackgroundLoader::shutdown()
{
    cancelLoading();
    QThread* thread = m_thread;
    if (!thread)
        return;
    thread->quit();
    withGilReleased([thread] { thread->wait(); });
    // The run's finished handler is queued to this object and may not have run yet.
    m_thread = nullptr;
    m_worker = nullptr;
    m_cancelFlag.reset();
    delete thread;
}

void BackgroundLoader::shutdownAll()
{
    std::vector<BackgroundLoader*> loaders;
    {
        const std::lock_guard lock(g_loadersMutex);
        loaders = g_loaders;
    }
    for (BackgroundLoader* loader : loaders)
        loader->shutdown();
}

void BackgroundLoader::loadNodesAsync(const PyRef& loaderFunctions)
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
    // Queued to this object: shutdown may have deleted the thread by the time it runs.
    connect(thread, &QThread::finished, this, [this, finished = QPointer<QThread>(thread)] {
        if (finished)
            cleanup(finished);
    });

    Q_EMIT loading_started();
    thread->start();
}

void BackgroundLoader::cancelLoading()
{
    if (m_cancelFlag)
        m_cancelFlag->store(true);
}

void BackgroundLoader::onProgress(int current, int total, const QString& message)
{
    guarded("BackgroundLoader._on_progress", [&] { Q_EMIT loading_progress(current, total, message); });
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
            log::withArgs(log::Level::Warning, "Failed to create node class from factory: %s", {err.value()});
            printTraceback(err);
        }
    }
    return resolved;
}

void BackgroundLoader::onPackageLoaded(const QString& packageName, const PyRef& nodeClasses,
                                       double elapsedTime)
{
    guarded("BackgroundLoader._on_package_loaded", [&] {
        PyRef delivered = nodeClasses;
        {
            py::gil_scoped_acquire gil;
            try {
                delivered = PyRef(resolveFactories(nodeClasses.get()));
            } catch (py::error_already_set& err) {
                if (!err.matches(PyExc_Exception))
                    throw;
            }
        }
        Q_EMIT package_loaded(packageName, delivered, elapsedTime);
    });
}

void BackgroundLoader::onFinished(int totalNodes)
{
    guarded("BackgroundLoader._on_finished", [&] {
        log::info("BackgroundLoader: Emitting loading_finished signal with " + std::to_string(totalNodes) + " nodes");
        Q_EMIT loading_finished(totalNodes);
        log::info("BackgroundLoader: loading_finished signal emitted");
    });
}

void BackgroundLoader::onError(const QString& errorMessage)
{
    guarded("BackgroundLoader._on_error", [&] { Q_EMIT loading_error(errorMessage); });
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
