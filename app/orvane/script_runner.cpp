/*
 * Polls the extension's state from a timer until the editor has settled, then runs the file once.
 * Control goes from start() through repeated poll() calls to runScript() or a failure report, and
 * both end in finish(). Ticks arrive in the event loop, which the host enters without the GIL, so
 * the blocks here that touch Python objects take it themselves.
 */
#include "script_runner.hpp"

#include "host/extension_entry.hpp"
#include "host/host_window.hpp"
#include "host/kernelboard.hpp"
#include "host/python_kernel.hpp"

#include <pybind11/pybind11.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <iostream>

namespace py = pybind11;

namespace {
constexpr int kPollMs = 50;
}

ScriptRunner::ScriptRunner(orvane::HostWindow* host, orvane::ExtensionEntry* extension, QString path, bool quitAfter)
    : QObject(host)
    , m_host(host)
    , m_extension(extension)
    , m_path(std::move(path))
    , m_quitAfter(quitAfter)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &ScriptRunner::poll);
}

void ScriptRunner::start()
{
    m_timer->start();
}

void ScriptRunner::poll()
{
    const auto state = m_extension->state();
    if (state == orvane::ExtensionEntry::State::NotLoaded)
        return;
    if (state != orvane::ExtensionEntry::State::Running) {
        m_timer->stop();
        std::cerr << "orvane --run: the editor did not load: " << m_extension->stateText().toStdString() << std::endl;
        finish(1);
        return;
    }
    {
        // Declared before `window`, so that reference is dropped while the lock is still held.
        py::gil_scoped_acquire gil;
        py::object window = m_extension->window();
        if (py::hasattr(window, "_is_async_loading") && py::bool_(window.attr("_is_async_loading")))
            return;
    }
    // Stopped before the script runs: if the script turns the event loop, another tick would enter
    // poll() and run the file again.
    m_timer->stop();
    runScript();
}

void ScriptRunner::runScript()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::cerr << "orvane --run: cannot read " << m_path.toStdString() << ": " << file.errorString().toStdString()
                  << std::endl;
        finish(1);
        return;
    }
    const QString code = QString::fromUtf8(file.readAll());
    orvane::PythonKernel* kernel = m_host->console()->kernel();
    {
        py::gil_scoped_acquire gil;
        kernel->userNamespace()["plexora"] = m_extension->window();
    }
    const orvane::PythonKernel::Result result = kernel->run(code);
    if (result.status != orvane::PythonKernel::Status::Ok) {
        std::cerr << result.error.toStdString() << std::endl;
        finish(1);
        return;
    }
    finish(0);
}

void ScriptRunner::finish(int status)
{
    // The exit is queued so that poll() and runScript() return first; without --quit the status is
    // dropped and the host stays open.
    if (m_quitAfter)
        QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
}
