#pragma once
// WorkspaceManager: the workspace, the host's mapping of named variables (a Python dict).
//
// The dict is the same object for the host's whole life: `get_workspace_data()` hands it out for
// callers to edit in place, and the console's namespace holds it under "workspace". After
// `update_workspace_data(mapping)` the workspace holds exactly the mapping's entries, and every
// entry whose name is a Python identifier (and not a keyword) is also a global of the console, so
// a saved variable is usable by its name there. `changed` tells views to refresh; the console
// also signals after each run, since code may edit the dict directly.
//
// Python face (component "workspace_manager"): get_workspace_data(), update_workspace_data(mapping).
// Methods take the GIL themselves.

#include "common/py_ref.hpp"

#include <pybind11/pybind11.h>

#include <QObject>

namespace orvane {

class WorkspaceManager : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceManager(QObject* parent = nullptr);
    ~WorkspaceManager() override;

    /// The workspace dict itself (not a copy). Defined here: pybind11 types cannot cross the
    /// library's export boundary.
    pybind11::dict data() const
    {
        pybind11::gil_scoped_acquire gil;
        return pybind11::reinterpret_borrow<pybind11::dict>(m_data.get());
    }
    /// Makes the workspace hold exactly `mapping`'s entries (in its order), publishes identifier
    /// names into the console namespace and emits `changed`. `mapping` may be the workspace dict.
    /// Raises TypeError when `mapping` is not a mapping; the workspace is then unchanged.
    void update(const pybind11::object& mapping);
    /// The console namespace that receives workspace names (and "workspace" itself).
    void setConsoleNamespace(const pybind11::dict& userNamespace);
    /// Tells views that the workspace may have changed.
    void notifyChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    plexora::PyRef m_data;
    plexora::PyRef m_consoleNamespace;
};

} // namespace orvane
