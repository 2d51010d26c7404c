// Python faces of the application context, the event bus and the managers.

#include "host/app_context.hpp"
#include "host/console_panel.hpp"
#include "host/event_bus.hpp"
#include "host/host_python.hpp"
#include "host/python_handles.hpp"
#include "host/qstring_caster.hpp"
#include "host/theme_manager.hpp"
#include "host/toolbox_manager.hpp"
#include "host/ui_manager.hpp"
#include "host/workspace_manager.hpp"

namespace py = pybind11;

namespace orvane {
namespace {

// Looks a host component up by name and returns it as its own Python class. An unknown name gives
// None, and so does a component whose class matches none of the casts below, so Python cannot tell
// the two apart.
py::object componentObject(const AppContext& context, const std::string& name)
{
    const QString key = qs(name);
    QObject* component = context.component(key);
    if (!component)
        return py::none();
    // The successful qobject_cast fixes the static type that py::cast sees, and with it the Python
    // class the caller receives. A new manager needs both a branch here and a binding in
    // bindContext() before get_component() can return it.
    if (auto* themes = qobject_cast<ThemeManager*>(component))
        return py::cast(themes, kRef);
    if (auto* workspace = qobject_cast<WorkspaceManager*>(component))
        return py::cast(workspace, kRef);
    if (auto* ui = qobject_cast<UiManager*>(component))
        return py::cast(ui, kRef);
    if (auto* menus = qobject_cast<MenuManager*>(component))
        return py::cast(menus, kRef);
    if (auto* toolboxes = qobject_cast<ToolboxManager*>(component))
        return py::cast(toolboxes, kRef);
    return py::none();
}

// Shared by get_instance(), create_instance() and get_toolbox_instance(). Nothing is created: the
// existing widget is wrapped, and a toolbox without one gives None.
py::object toolWidget(const Toolbox& toolbox) { return widgetObject(toolbox.widget()); }

} // namespace

// Classes are registered before those whose methods return them, for example MenuManager and
// DockManager before UiManager. pybind11 writes signatures into the docstrings at definition time
// and can use the Python name only of a class it already knows.
void detail::bindContext(py::module_& m)
{
    // EventBus::subscribe is overloaded, since C++ code can subscribe a callback too. The
    // overload_cast selects the one that takes a Python handler. An event emitted without a
    // payload delivers None.
    Borrowed<EventBus>(m, "EventBus", "Named events: subscribe(name, handler), emit(name, payload).")
        .def("subscribe", py::overload_cast<const QString&, const py::object&>(&EventBus::subscribe),
             py::arg("name"), py::arg("handler"))
        .def("emit", &EventBus::publish, py::arg("name"), py::arg("payload") = py::none());

    Borrowed<ThemeManager>(m, "ThemeManager", "The host's current theme and its style sheet.")
        .def("get_current_theme", &ThemeManager::currentTheme)
        .def_property_readonly("current_theme", &ThemeManager::currentTheme)
        .def("get_theme_stylesheet", &ThemeManager::styleSheet)
        .def("set_theme", &ThemeManager::setTheme, py::arg("name"))
        .def("available_themes", &ThemeManager::availableThemes);

    Borrowed<WorkspaceManager>(m, "WorkspaceManager", "The workspace of named variables.")
        .def("get_workspace_data", &WorkspaceManager::data)
        .def("update_workspace_data", &WorkspaceManager::update, py::arg("data"));

    Borrowed<MenuManager>(m, "MenuManager")
        .def("open_toolbox", [](const MenuManager& menus, const std::string& name) {
            return menus.openToolbox(qs(name));
        }, py::arg("name"));

    Borrowed<DockManager>(m, "DockManager")
        .def_property_readonly("dock_widgets", [](const DockManager& docks) {
            // A new dict is built at each read, so changing it in Python does not affect the host.
            // It stays empty when there is no such dock.
            py::dict result;
            if (QDockWidget* dock = docks.dock(QStringLiteral("bottom_panel")))
                result["bottom_panel"] = DockHandle{dock};
            return result;
        });

    Borrowed<UiManager>(m, "UiManager")
        .def_property_readonly("menu_manager", &UiManager::menuManager, kRef)
        .def_property_readonly("dock_manager", &UiManager::dockManager, kRef);

    // create_instance() is the same function as get_instance(), so calling it repeatedly yields
    // the one existing widget.
    Borrowed<Toolbox>(m, "Toolbox", "A host tool: its widget exists for the host's whole life.")
        .def_property_readonly("name", &Toolbox::name)
        .def("has_instance", [](const Toolbox& toolbox) { return toolbox.widget() != nullptr; })
        .def("get_instance", &toolWidget)
        .def("create_instance", &toolWidget)
        .def("show", &Toolbox::reveal);

    Borrowed<ToolboxManager>(m, "ToolboxManager", "The host's tools by name (case is ignored).")
        .def("get_toolbox", [](const ToolboxManager& toolboxes, const std::string& name) {
            // A null result reaches Python as None, because pybind11 converts null pointers that
            // way.
            return toolboxes.find(qs(name));
        }, py::arg("name"), kRef)
        .def("get_toolbox_instance", [](const ToolboxManager& toolboxes, const std::string& name) {
            // toolWidget() takes a reference, so the lookup result is tested first; an unknown
            // name ends as None.
            Toolbox* toolbox = toolboxes.find(qs(name));
            return toolbox ? toolWidget(*toolbox) : py::none();
        }, py::arg("name"))
        .def("toolbox_names", &ToolboxManager::names);

    // Registers Dock and TabWidget here, ahead of AppContext, whose bottom_tab_widget property
    // returns a TabWidgetHandle.
    bindHandles(m);

    Borrowed<AppContext>(m, "AppContext", "What the host offers an extension.")
        .def_property_readonly("root_path", &AppContext::rootPath)
        .def_property_readonly("event_bus", &AppContext::eventBus, kRef)
        .def("get_component", &componentObject, py::arg("name"))
        .def_property_readonly("console_widget", [](const AppContext& context) {
            return widgetObject(context.consolePanel());
        })
        .def_property_readonly("bottom_tab_widget", [](const AppContext& context) {
            // The handle is made without testing the pointer. The test comes with each use, where
            // a missing tab widget raises RuntimeError.
            return TabWidgetHandle{context.bottomTabs()};
        })
        .def("__bool__", [](const AppContext&) { return true; });
}

} // namespace orvane
