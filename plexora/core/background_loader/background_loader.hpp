#pragma once
// `BackgroundLoader`: runs the editor's node sources on a worker thread, one run at a time, and
// hands each finished source to the GUI thread, where the factories that node sources return off
// the GUI thread are turned into node classes before the source is reported. The factories run in
// slices of a few milliseconds between the GUI thread's other events, so that a package of many
// hundred functions (OpenCV) never freezes the window; the run's reports keep their order. Lives on the GUI
// thread; its thread and worker exist only for a run and are released by deferred deletion. A
// run never outlives its loader: the loader's end (or `shutdown`) stops it after its current
// source and waits for its thread. The GUI thread must not hold the GIL while it waits in its
// event loop.

#include "core/background_loader/background_loader_worker.hpp"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <cstddef>
#include <deque>

namespace plexora::loading {

class PLEXORA_API BackgroundLoader : public QObject {
    Q_OBJECT
public:
    explicit BackgroundLoader(QObject* parent = nullptr);
    ~BackgroundLoader() override;

    /// Starts a run over `loaderFunctions` (a Python list of zero-argument callables), or logs
    /// "Warning: Node loading already in progress" and returns while a run is active.
    void loadNodesAsync(const PyRef& loaderFunctions);
    /// Asks the current run to stop before its next loader; nothing when no worker is held.
    void cancelLoading();
    /// Cancels the current run and waits until its thread has ended, with the GIL released while
    /// waiting when the caller holds it (the run's current loader needs it to finish). Nothing
    /// when idle. The destructor does the same.
    void shutdown();
    /// `shutdown` of every loader alive in the process; the Python module calls it when the
    /// interpreter exits, so that no run calls into a finalised interpreter.
    static void shutdownAll();

    /// The current run's thread and worker; null when idle.
    QThread* thread() const { return m_thread; }
    BackgroundLoaderWorker* worker() const { return m_worker; }

Q_SIGNALS:
    void loading_started();
    void loading_progress(int current, int total, const QString& message);
    void package_loaded(const QString& packageName, const plexora::PyRef& nodeClasses,
                        double elapsedTime);
    void loading_finished(int totalNodes);
    void loading_error(const QString& errorMessage);

private:
    void onProgress(int current, int total, const QString& message);
    void onPackageLoaded(const QString& packageName, const PyRef& nodeClasses, double elapsedTime);
    void onFinished(int totalNodes);
    void onError(const QString& errorMessage);
    void quitSoon();
    void cleanup(QThread* finishedThread);

    /// One report of the worker, kept until the reports before it are delivered.
    struct Report {
        enum class Kind { Progress, Package, Finished, Error } kind;
        int current = 0;
        int total = 0;
        QString text;      ///< progress message, package name or error message
        PyRef items;       ///< a package's node classes and factories
        double elapsed = 0.0;
    };
    void queueReport(Report report);
    /// Delivers queued reports in order; a package's factories are resolved a slice at a time.
    void deliverReports();
    /// Resolves the front package's factories until done or out of time; true when done.
    bool resolveSlice(Report& report);

    std::deque<Report> m_reports;
    bool m_deliveryScheduled = false;
    PyRef m_resolved;               ///< the front package's items resolved so far (a list)
    std::size_t m_resolvedCount = 0; ///< how many of its items were handled

    QPointer<QThread> m_thread;
    QPointer<BackgroundLoaderWorker> m_worker;
    // The held run's cancel flag: the worker may be deleted on its own thread at any time.
    std::shared_ptr<std::atomic<bool>> m_cancelFlag;
};

/// The items of `nodeClasses` with every factory (a callable that is not a class) replaced by
/// what it returns; false results and failing factories are dropped. Needs the GIL.
PLEXORA_API pybind11::list resolveFactories(const pybind11::handle& nodeClasses);

} // namespace plexora::loading
