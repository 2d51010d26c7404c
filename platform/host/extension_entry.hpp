#pragma once
// ExtensionEntry: how the host starts the Plexora editor, as a host starts an extension.
//
// The seam is Python-level, so the editor needs nothing of the host at link time:
//   1. import the module `orvane_ext_plexora.ui.canvas_window`;
//   2. call its `Plexora(parent=None, app_context=<the host's AppContext>)` (the other constructor
//      switches keep their defaults);
//   3. when the window reports `_is_async_loading` true, give it a LoadingDialog as its attribute
//      `loading_dialog` (the window reports progress through it and closes it);
//   4. call the window's `show()`, and put the window in the console's namespace as `plexora`
//      (taken out again when the host unloads it).
// The host keeps the returned object alive until it shuts down, and brings it forward again with
// show(), raise_() and activateWindow() (each only when the window offers it).
// When the module is not installed the host runs without the editor and says so; any other error
// is logged with its traceback and shown as a failure. Nothing here throws.

#include "common/py_ref.hpp"

#include <pybind11/pybind11.h>

#include <QObject>
#include <QString>

namespace orvane {

class AppContext;
class HostWindow;

class ExtensionEntry : public QObject {
    Q_OBJECT
public:
    enum class State { NotLoaded, NotInstalled, Failed, Running };

    static constexpr const char* kModule = "orvane_ext_plexora.ui.canvas_window";
    /// The name of the editor window in the console's namespace while it runs.
    static constexpr const char* kConsoleName = "plexora";

    explicit ExtensionEntry(HostWindow* host);
    ~ExtensionEntry() override;

    /// Imports and creates the editor window; reports the outcome on the host window.
    State load();
    State state() const { return m_state; }
    /// The text the host shows for the current state.
    QString stateText() const { return m_stateText; }
    /// Brings the editor window forward (loads it first when it is not running yet).
    void showWindow();
    /// Drops the editor window (hiding it first: the program is ending, and unsaved work was
    /// settled by the Quit that ended it); called before the interpreter goes.
    void unload();
    /// The editor window's Python object; None when it is not running. Needs the GIL.
    pybind11::object window() const { return m_window.get(); }

private:
    void setState(State state, const QString& text);

    HostWindow* m_host;
    plexora::PyRef m_window;
    State m_state = State::NotLoaded;
    QString m_stateText;
};

} // namespace orvane
