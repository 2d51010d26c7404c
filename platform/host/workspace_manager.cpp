/*
 * Keeps one Python dict for the manager's lifetime and changes its contents in place, so each
 * holder of that dict sees an update. update() checks the mapping, refills the dict, copies usable
 * names into the console namespace if one is set, and then signals the views.
 */
#include "host/workspace_manager.hpp"


namespace py = pybind11;

namespace orvane {
namespace {

bool isPlainName(const py::handle& key)
{
    if (!py::isinstance<py::str>(key))
        return false;
    if (!key.attr("isidentifier")().cast<bool>())
        return false;
    // Keywords such as "class" pass isidentifier() but cannot be used as variables; "my var"
    // already failed the test above.
    return !py::module_::import("keyword").attr("iskeyword")(key).cast<bool>();
}

} // namespace

WorkspaceManager::WorkspaceManager(QObject* parent) : QObject(parent)
{
    py::gil_scoped_acquire gil;
    m_data = plexora::PyRef(py::dict());
}

WorkspaceManager::~WorkspaceManager() = default;

void WorkspaceManager::update(const py::object& mapping)
{
    {
        py::gil_scoped_acquire gil;
        if (!py::isinstance(mapping, py::module_::import("collections.abc").attr("Mapping")))
            throw py::type_error("workspace data must be a mapping");
        auto workspace = py::reinterpret_borrow<py::dict>(m_data.get());
        // When given the workspace dict itself, clearing it would lose the data, so only the
        // publishing and the signal remain to be done.
        if (!m_data.is(mapping)) {
            // Read everything first: a mapping that fails half-way leaves the workspace as it was.
            py::dict incoming;
            for (const auto& key : mapping)
                incoming[key] = mapping[key];
            workspace.clear();
            for (const auto& item : incoming)
                workspace[item.first] = item.second;
        }
        if (m_consoleNamespace) {
            auto userNamespace = py::reinterpret_borrow<py::dict>(m_consoleNamespace.get());
            // Names are only added or overwritten: one that has left the workspace stays a global
            // in the console.
            for (const auto& item : workspace) {
                if (isPlainName(item.first))
                    userNamespace[item.first] = item.second;
            }
        }
    }
    // Emitted outside the block above, after its GIL acquisition has ended.
    Q_EMIT changed();
}

void WorkspaceManager::setConsoleNamespace(const py::dict& userNamespace)
{
    py::gil_scoped_acquire gil;
    m_consoleNamespace = plexora::PyRef(userNamespace);
    // Stores the dict itself, so console edits to "workspace" change m_data directly. Entries
    // already present become globals only at the next update().
    userNamespace["workspace"] = m_data.get();
}

} // namespace orvane
