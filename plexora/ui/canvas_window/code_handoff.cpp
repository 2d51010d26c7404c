// Handing the graph's script to the host: Run Code runs it in the host's Jupyter console (and,
// while it runs, stops it), Open in Scribepad opens it in the host's script editor.
//
// A run: the click prepares it (checks, code panel shown, script on the clipboard, console tab
// raised, button switched to Stop) and a zero-delay timer hands the script to the console after
// the click handler has returned. The console runs it inside that call on this (the GUI) thread,
// so a click on Stop is handled only while the script lets Qt process events, nested in the
// script's call. A stop sets flags, asks for an interrupt, closes OpenCV's windows and installs a
// stop hook that fires only in the script's own frames; the run ends when the console call
// returns, and the button always returns to Run Code.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/console_handoff.hpp"
#include "ui/canvas_window/host_access.hpp"
#include "ui/canvas_window/python_state.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "code_editor/code_view_editor.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"
#include "support/guard.hpp"
#include "support/log.hpp"
#include "support/prompts.hpp"
#include "support/py_convert.hpp"
#include "support/py_errors.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/progress/graph_work.hpp"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QStatusBar>

#include <exception>
#include <optional>

namespace py = pybind11;

namespace plexora::ui {
namespace {

const QString kRunTitle = QStringLiteral("Run Code");
const QString kScribepadTitle = QStringLiteral("Open in Scribepad");
const QString kNoConsole = QStringLiteral("Could not find the Orvane Kernelboard console in the bottom panel.");
constexpr const char* kScribepadTool = "scribePad";

bool contextMissing(const py::object& context) { return context.is_none() || !pyTruthy(context); }

// Passes the script to the first text method the editor offers, then brings the editor forward.
void handToEditor(py::handle editor, const QString& script)
{
    bool handed = false;
    for (const char* method : {"new_tab", "set_code", "insert_code", "setPlainText"}) {
        py::object accept = pyAttrOrNone(editor, method);
        if (!accept.is_none()) {
            accept(script.toStdString());
            handed = true;
            break;
        }
    }
    if (!handed)
        raise(PyExc_RuntimeError, "Scribepad has no set_code / new_tab API");
    for (const char* method : {"show", "raise_"}) {
        py::object call = pyAttrOrNone(editor, method);
        if (!call.is_none())
            call();
    }
}

} // namespace

QString Plexora::currentGraphScript()
{
    // A shown panel follows the graph's changes, but a hidden one keeps what it showed last: the
    // panel is regenerated unless it already shows the script of the graph as it is now.
    if (m_codeEditor && !m_codeViewPanel->isHidden()) {
        try {
            const nodegraph::PropertyValue session = m_graph->serialize_session();
            py::gil_scoped_acquire gil;
            script_bridge::GraphToCodeConverter converter;
            if (QString::fromStdString(converter.convertSession(session)) == m_codeEditor->toPlainText())
                return generatedCode();
        } catch (const std::exception&) {
            // The regeneration below shows the failure in the panel.
        }
    }
    refreshCodeView();
    return generatedCode();
}

void Plexora::onRunCodeClicked()
{
    if (m_jupyterCodeRunning)
        stopJupyterCode();
    else
        onRunCodeInJupyter();
}

void Plexora::onRunCodeInJupyter()
{
    const QString script = currentGraphScript();
    if (script.isEmpty()) {
        prompts::information(this, kRunTitle, QStringLiteral("No generated code to run."));
        return;
    }
    py::gil_scoped_acquire gil;
    const auto context = py::reinterpret_borrow<py::object>(appContext());
    if (contextMissing(context)) {
        prompts::warning(this, kRunTitle,
                         QStringLiteral("Orvane app context is not available.\n"
                                        "Open Plexora inside Orvane to run code in the Kernelboard console."));
        return;
    }
    if (m_codeViewPanel->isHidden()) {
        m_toggleCodeButton->setChecked(true);
        onToggleCodeView(true);
    }
    QApplication::clipboard()->setText(script);
    if (bottomJupyterConsole(context).is_none()) {
        prompts::warning(this, kRunTitle,
                         kNoConsole + QStringLiteral("\nMake sure the bottom dock (Kernelboard tab) is available, then try again."));
        return;
    }
    raiseBottomJupyterTab(context);
    m_jupyterStopRequested = false;
    setRunCodeButtonRunning(true);
    statusBar()->showMessage(QStringLiteral("Running code in Kernelboard\u2026"));
    nodegraph::GraphWork::soon(this, [this, script] {
        guarded("Plexora._dispatch_code_to_jupyter", [&] { dispatchCodeToJupyter(script); });
    });
}

void Plexora::dispatchCodeToJupyter(const QString& code)
{
    if (m_jupyterStopRequested) {
        setRunCodeButtonRunning(false);
        statusBar()->showMessage(QStringLiteral("Code run cancelled"));
        return;
    }
    py::gil_scoped_acquire gil;
    const py::object console = bottomJupyterConsole(appContext());
    if (console.is_none()) {
        setRunCodeButtonRunning(false);
        prompts::warning(this, kRunTitle, kNoConsole);
        return;
    }
    setKernelStopFlag(console, false);

    std::optional<std::string> failure;
    m_jupyterCodeExecuting = true;
    try {
        executeInConsole(console, code);
        statusBar()->showMessage(m_jupyterStopRequested ? QStringLiteral("Code stopped")
                                                        : QStringLiteral("Code finished in Kernelboard"));
    } catch (py::error_already_set& error) {
        if (error.matches(PyExc_KeyboardInterrupt))
            statusBar()->showMessage(QStringLiteral("Code stopped"));
        else
            failure = errorText(error);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    m_jupyterCodeExecuting = false;
    // The stop hook belongs to this run only; nothing that runs after it may meet the hook.
    clearOwnTracer();

    if (failure) {
        log::error("Failed to run code in Kernelboard: " + *failure);
        prompts::critical(this, kRunTitle,
                          QStringLiteral("Failed to execute code in Kernelboard:\n") + QString::fromStdString(*failure));
    }
    setRunCodeButtonRunning(false);
}

void Plexora::stopJupyterCode()
{
    m_jupyterStopRequested = true;
    py::gil_scoped_acquire gil;
    const py::object console = bottomJupyterConsole(appContext());
    py::object userNamespace = py::none();
    if (!console.is_none()) {
        setKernelStopFlag(console, true);
        requestKernelInterrupt(console);
        userNamespace = kernelUserNamespace(console);
    }
    closeOpenCvWindows();
    raiseKeyboardInterruptInKernel(userNamespace);
    statusBar()->showMessage(QStringLiteral("Stopping code\u2026"));
}

void Plexora::raiseKeyboardInterruptInKernel(py::handle userNamespace)
{
    // Only a script inside the console call can be stopped by the hook; before the hand-over the
    // dispatch cancels the run itself.
    if (!m_jupyterCodeExecuting || !py::isinstance<py::dict>(userNamespace))
        return;
    try {
        py::object tracer = makeStopTracer(py::reinterpret_borrow<py::dict>(userNamespace));
        py::module_::import("sys").attr("settrace")(tracer);
        m_py->ownTracer = tracer;
    } catch (const std::exception&) {
        // The flag and the interrupt request still stop the script.
    }
}

void Plexora::onOpenCodeInScribepad()
{
    const QString script = currentGraphScript();
    if (script.isEmpty()) {
        prompts::information(this, kScribepadTitle, QStringLiteral("No generated code to open."));
        return;
    }
    py::gil_scoped_acquire gil;
    const auto context = py::reinterpret_borrow<py::object>(appContext());
    if (contextMissing(context)) {
        prompts::warning(this, kScribepadTitle,
                         QStringLiteral("Orvane app context is not available.\nOpen Plexora inside Orvane to use Scribepad."));
        return;
    }
    std::optional<std::string> failure;
    try {
        const py::object editor = resolveToolboxWidget(context, QString::fromLatin1(kScribepadTool));
        if (editor.is_none()) {
            prompts::warning(this, kScribepadTitle, QStringLiteral("Could not open the Scribepad toolbox."));
            return;
        }
        handToEditor(editor, script);
        statusBar()->showMessage(QStringLiteral("Opened generated code in Scribepad"));
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        log::error("Failed to open code in Scribepad: " + *failure);
        prompts::critical(this, kScribepadTitle,
                          QStringLiteral("Failed to open code in Scribepad:\n") + QString::fromStdString(*failure));
    }
}

} // namespace plexora::ui
