#pragma once
// `BackgroundLoaderWorker`: runs one list of loader callables, in order, on the thread it lives
// on, and reports each through queued signals. Each loader runs under the GIL, which is released
// between loaders. Cancellation takes effect between loaders.

#include "support/export.hpp"
#include "support/py_ref.hpp"

#include <QMetaType>

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace plexora::loading {

class PLEXORA_API BackgroundLoaderWorker : public QObject {
    Q_OBJECT
public:
    /// `loaderFunctions` holds a Python list of zero-argument callables.
    explicit BackgroundLoaderWorker(PyRef loaderFunctions, QObject* parent = nullptr);

    /// Asks the run to stop before its next loader; safe from any thread.
    void cancel() { m_cancelled->store(true); }
    bool isCancelled() const { return m_cancelled->load(); }
    /// The cancel flag, shared so that the owner can set it without touching the worker.
    std::shared_ptr<std::atomic<bool>> cancelFlag() const { return m_cancelled; }

public Q_SLOTS:
    /// Executes the run; returns when every loader ran, or on cancellation or a critical error.
    void run();

Q_SIGNALS:
    void progress(int current, int total, const QString& message);
    void package_loaded(const QString& packageName, const plexora::PyRef& nodeClasses,
                        double elapsedTime);
    void finished(int totalNodes);
    void error(const QString& message);

private:
    int runLoaders();
    /// Runs loader `position` (1-based) and reports it; returns the number of items it gave.
    int runOne(const pybind11::handle& loader, int position, int total);

    PyRef m_loaderFunctions;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace plexora::loading

// Node classes travel from the worker to the GUI thread in queued signals.
Q_DECLARE_METATYPE(plexora::PyRef)
