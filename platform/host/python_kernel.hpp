#pragma once
// PythonKernel: the console's in-process kernel. It runs code synchronously on the calling (GUI)
// thread in its user namespace, a plain dict that is the global namespace of everything it runs.
//
// A run: the code is parsed as a module; when its last statement is an expression, that
// expression's value is the run's result (shown like a console shows it, and stored as `_`).
// While it runs, sys.stdout and sys.stderr write to the kernel's `output` signal (from other
// threads too: the signal is queued to the GUI thread). Errors, a SyntaxError included, end the
// run and are reported as their traceback; SystemExit is an error here, it never ends the host.
// A KeyboardInterrupt ends the run as "interrupted" and does not leave `run`.
// Runs may nest (running code can pump events that start another run).
//
// The namespace is also reachable as kernel_manager.kernel.shell.user_ns, the attribute chain
// that tools written against a Jupyter-style console use.

#include "common/py_ref.hpp"

#include <pybind11/pybind11.h>

#include <QObject>
#include <QString>

namespace orvane {

class PythonKernel : public QObject {
    Q_OBJECT
public:
    enum class Status { Ok, Error, Interrupted };
    struct Result {
        Status status = Status::Ok;
        QString display;   ///< repr of the last expression's value; empty when None or no expression
        QString error;     ///< the formatted traceback (or "KeyboardInterrupt" line)
        int count = 0;     ///< the run's number; 0 for hidden runs
    };

    explicit PythonKernel(QObject* parent = nullptr);
    ~PythonKernel() override;

    // Functions with pybind11 types in their signature are defined here, in the header: pybind11's
    // types have hidden symbol visibility, so they cannot be exported from the library.

    /// The user namespace (the same dict for the kernel's life). Needs the GIL.
    pybind11::dict userNamespace() const { return pybind11::reinterpret_borrow<pybind11::dict>(m_namespace.get()); }
    /// A namespace chain with `.kernel.shell.user_ns` leading to the user namespace. Needs the GIL.
    pybind11::object kernelManager() const { return m_kernelManager.get(); }

    /// Runs `code`. Hidden runs take no number and show no result. Takes the GIL.
    Result run(const QString& code, bool hidden = false);
    /// Whether `code` is a complete input (false while a block or bracket is still open). Invalid
    /// code counts as complete, so running it reports the error. Takes the GIL.
    bool isCompleteInput(const QString& code) const;

    /// Asks the running code to stop (see interrupt_gate.hpp). Thread-safe.
    static void interrupt();
    bool isRunning() const { return m_depth > 0; }
    int executionCount() const { return m_count; }

Q_SIGNALS:
    void runStarted(int count, const QString& code, bool hidden);
    /// Text written to stdout (isError false) or stderr (true) while code runs.
    void output(const QString& text, bool isError);
    void runFinished(const orvane::PythonKernel::Result& result, bool hidden);

private:
    void absorbLateInterrupt();

    plexora::PyRef m_namespace;
    plexora::PyRef m_kernelManager;
    plexora::PyRef m_support;
    int m_count = 0;
    int m_depth = 0;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::PythonKernel::Result)
