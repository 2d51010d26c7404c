#include "core/background_loader/background_loader.hpp"

#include "nodegraph/progress/graph_work.hpp"

#include "support/gil.hpp"
#include "support/guard.hpp"
#include "support/log.hpp"
#include "support/py_errors.hpp"
#include "support/py_log.hpp"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace py = pybind11;

namespace plexora::loading {
namespace {

constexpr int kQuitDelayMs = 100;
// The longest the GUI thread spends on factories before it lets its other events run.
constexpr std::chrono::milliseconds kSliceBudget{15};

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
    queueReport(Report{Report::Kind::Progress, current, total, message, {}, 0.0});
}

namespace {

// The node class a factory item stands for, appended to `resolved`; classes and other items are
// appended as they are. Needs the GIL.
void resolveItem(const py::handle& item, py::list& resolved)
{
    const bool isFactory = PyCallable_Check(item.ptr()) && !PyType_Check(item.ptr());
    if (!isFactory) {
        resolved.append(item);
        return;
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

} // namespace

py::list resolveFactories(const py::handle& nodeClasses)
{
    py::list resolved;
    for (py::handle item : nodeClasses)
        resolveItem(item, resolved);
    return resolved;
}

void BackgroundLoader::onPackageLoaded(const QString& packageName, const PyRef& nodeClasses,
                                       double elapsedTime)
{
    queueReport(Report{Report::Kind::Package, 0, 0, packageName, nodeClasses, elapsedTime});
}

void BackgroundLoader::onFinished(int totalNodes)
{
    queueReport(Report{Report::Kind::Finished, totalNodes, 0, {}, {}, 0.0});
}

void BackgroundLoader::onError(const QString& errorMessage)
{
    queueReport(Report{Report::Kind::Error, 0, 0, errorMessage, {}, 0.0});
}

void BackgroundLoader::queueReport(Report report)
{
    m_reports.push_back(std::move(report));
    deliverReports();
}

bool BackgroundLoader::resolveSlice(Report& report)
{
    py::gil_scoped_acquire gil;
    try {
        if (!m_resolved)
            m_resolved = PyRef(py::list());
        py::list resolved = py::reinterpret_borrow<py::list>(m_resolved.get());
        const py::object items = report.items.get();
        const std::size_t count = py::len(items);
        const auto deadline = std::chrono::steady_clock::now() + kSliceBudget;
        while (m_resolvedCount < count) {
            resolveItem(items[py::int_(m_resolvedCount)], resolved);
            ++m_resolvedCount;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
        }
        if (m_resolvedCount < count)
            return false;
    } catch (py::error_already_set& err) {
        // Not a sequence of items: delivered as it came.
        if (!err.matches(PyExc_Exception))
            throw;
        m_resolved = report.items;
    }
    return true;
}

void BackgroundLoader::deliverReports()
{
    if (m_deliveryScheduled)
        return;
    if (nodegraph::GraphWork::active()) {
        // Node classes arriving change the graph's palette and placeholders: not while a graph
        // is being built (a load answering the window system meanwhile).
        m_deliveryScheduled = true;
        nodegraph::GraphWork::whenDone(this, [this] {
            m_deliveryScheduled = false;
            deliverReports();
        });
        return;
    }
    guarded("BackgroundLoader._deliver_reports", [&] {
        // Each report leaves the queue before it is emitted: a receiver that runs a nested event
        // loop may deliver the reports after it meanwhile, never the same one twice.
        while (!m_reports.empty()) {
            if (m_reports.front().kind == Report::Kind::Package && !resolveSlice(m_reports.front())) {
                // The rest after the window's other events.
                m_deliveryScheduled = true;
                nodegraph::GraphWork::soon(this, [this] {
                    m_deliveryScheduled = false;
                    deliverReports();
                });
                return;
            }
            Report report = std::move(m_reports.front());
            m_reports.pop_front();
            switch (report.kind) {
            case Report::Kind::Progress:
                Q_EMIT loading_progress(report.current, report.total, report.text);
                break;
            case Report::Kind::Package: {
                const PyRef delivered = std::exchange(m_resolved, PyRef());
                m_resolvedCount = 0;
                Q_EMIT package_loaded(report.text, delivered, report.elapsed);
                break;
            }
            case Report::Kind::Finished:
                log::info("BackgroundLoader: Emitting loading_finished signal with " + std::to_string(report.current)
                          + " nodes");
                Q_EMIT loading_finished(report.current);
                log::info("BackgroundLoader: loading_finished signal emitted");
                break;
            case Report::Kind::Error:
                Q_EMIT loading_error(report.text);
                break;
            }
        }
    });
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
