/*
 * Imports the editor's Python module, creates its window and keeps a strong reference to it until
 * unload. load ends in NotInstalled, Failed or Running, and setState passes each outcome to the
 * host window. showWindow, connected to the host's open request, loads on first use and afterwards
 * only brings a running window forward. These methods take the GIL themselves, and unload has to
 * run while the interpreter is still up to have any effect on the window.
 */
#include "host/extension_entry.hpp"

#include "host/app_context.hpp"
#include "host/host_window.hpp"
#include "host/kernelboard.hpp"
#include "host/python_kernel.hpp"
#include "host/loading_dialog.hpp"
#include "common/log.hpp"
#include "common/py_errors.hpp"

namespace py = pybind11;

namespace orvane {
namespace {

// True when the error says the editor module (or one of its packages) is not there at all.
bool isModuleMissing(py::error_already_set& error)
{
    if (!error.matches(PyExc_ModuleNotFoundError))
        return false;
    py::object name = error.value().attr("name");
    // The name attribute can be None when the error was raised by hand.
    if (!PyUnicode_Check(name.ptr()))
        return false;
    const std::string missing = name.cast<std::string>();
    const std::string module = ExtensionEntry::kModule;
    // A missing "orvane_ext_plexora" or "orvane_ext_plexora.ui" counts as not installed; a missing
    // "numpy" does not and is reported as a failure. The added dot keeps a mere prefix such as
    // "orvane_ext" from matching.
    return module == missing || module.rfind(missing + ".", 0) == 0;
}

void callIfPresent(const py::object& object, const char* method)
{
    if (py::hasattr(object, method))
        object.attr(method)();
}

} // namespace

ExtensionEntry::ExtensionEntry(HostWindow* host) : QObject(host), m_host(host)
{
    connect(m_host, &HostWindow::openExtensionRequested, this, &ExtensionEntry::showWindow);
}

ExtensionEntry::~ExtensionEntry() = default;

ExtensionEntry::State ExtensionEntry::load()
{
    // Runs from a timer and a menu action: nothing may escape, whatever the module does.
    const auto fail = [this](const QString& userText, const std::string& logText, const std::string& reason) {
        plexora::log::error(logText + ": " + reason);
        setState(State::Failed, userText.arg(QString::fromStdString(reason)));
        return m_state;
    };
    const std::string loadFailed = std::string("Could not load ") + kModule;
    // Declared before module so that module is released while the GIL is still held.
    py::gil_scoped_acquire gil;
    py::object module;
    try {
        module = py::module_::import(kModule);
    } catch (py::error_already_set& error) {
        if (isModuleMissing(error)) {
            setState(State::NotInstalled,
                     tr("The Plexora editor is not installed in this build (module %1 not found). "
                        "The host runs without it.")
                         .arg(QString::fromLatin1(kModule)));
            return m_state;
        }
        return fail(tr("Plexora could not be loaded: %1"), loadFailed, plexora::errorText(error));
    } catch (const std::exception& error) {
        return fail(tr("Plexora could not be loaded: %1"), loadFailed, plexora::errorText(error));
    } catch (...) {
        return fail(tr("Plexora could not be loaded: %1"), loadFailed, "unknown error");
    }
    const std::string createFailed = "Could not create the Plexora window";
    try {
        // Passed by reference: the host keeps ownership and Python will not delete the context.
        py::object context = py::cast(m_host->context(), py::return_value_policy::reference);
        m_window = plexora::PyRef(module.attr("Plexora")(py::arg("parent") = py::none(), py::arg("app_context") = context));
    } catch (const std::exception& error) {
        return fail(tr("The Plexora window could not be created: %1"), createFailed, plexora::errorText(error));
    } catch (...) {
        return fail(tr("The Plexora window could not be created: %1"), createFailed, "unknown error");
    }
    // The window exists by now, so an error in these steps is only logged and the state still
    // becomes Running. Steps after the failing one are skipped: if show raises, the console does
    // not get the name.
    try {
        py::object window = m_window.get();
        if (py::hasattr(window, "_is_async_loading") && py::bool_(window.attr("_is_async_loading"))) {
            auto* dialog = new LoadingDialog(tr("Loading Plexora"), m_host);
            // Python holds a plain pointer to the dialog, so closing it must not delete it.
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            window.attr("loading_dialog") = py::cast(dialog, py::return_value_policy::reference);
            dialog->show();
        }
        callIfPresent(window, "show");
        // The console reaches the editor by this name, as scripts run with --run do.
        if (Kernelboard* console = m_host->console())
            console->kernel()->userNamespace()[kConsoleName] = window;
    } catch (const std::exception& error) {
        plexora::log::warning("Plexora window set-up: " + plexora::errorText(error));
    } catch (...) {
        plexora::log::warning("Plexora window set-up: unknown error");
    }
    setState(State::Running, tr("Plexora is running in its own window."));
    return m_state;
}

void ExtensionEntry::showWindow()
{
    if (m_state == State::NotLoaded) {
        load();
        return;
    }
    // NotInstalled and Failed end here: a failed load is not tried again.
    if (m_state != State::Running)
        return;
    py::gil_scoped_acquire gil;
    try {
        py::object window = m_window.get();
        callIfPresent(window, "show");
        callIfPresent(window, "raise_");
        callIfPresent(window, "activateWindow");
    } catch (py::error_already_set& error) {
        plexora::log::warning(std::string("Could not show the Plexora window: ") + error.what());
    }
}

void ExtensionEntry::unload()
{
    // Makes a second call, or one after the interpreter has gone, do nothing.
    if (!m_window || !Py_IsInitialized())
        return;
    {
        py::gil_scoped_acquire gil;
        // The program is ending: a user's Quit has settled the editor's unsaved work by closing
        // it already, and a script's run (--run --quit) ends without a question, so the window
        // is only hidden here; closing it would ask again.
        try {
            callIfPresent(m_window.get(), "hide");
        } catch (py::error_already_set& error) {
            plexora::log::warning(std::string("Hiding the Plexora window: ") + error.what());
        }
        // The console's name must not keep the window past its host.
        if (Kernelboard* console = m_host->console()) {
            py::dict names = console->kernel()->userNamespace();
            // Code in the console may have bound the name to something else; only the editor's own
            // window is taken out.
            if (names.contains(kConsoleName) && py::object(names[kConsoleName]).is(m_window.get()))
                names.attr("pop")(kConsoleName);
        }
    }
    // Comes last, since the steps above still need the window; PyRef takes the GIL itself for
    // this.
    m_window.reset();
}

void ExtensionEntry::setState(State state, const QString& text)
{
    // Stored before the host is told, so state() and stateText() are already current if it asks.
    m_state = state;
    m_stateText = text;
    m_host->showExtensionState(text, state == State::Running);
}

} // namespace orvane
