/*
 * Reaches the host's toolbox widgets and Jupyter console through Python attributes looked up at
 * run time, so a missing part shows up as None and callers must test for it. Resolving a toolbox
 * first asks the host to open it and then looks up its widget; raising the console tab tries the
 * event bus first and the widgets themselves second. Errors caught on these routes are logged at
 * debug level.
 */
#include "ui/canvas_window/host_access.hpp"

#include "support/log.hpp"
#include "support/py_convert.hpp"
#include "support/py_errors.hpp"

#include <exception>
#include <string>

namespace py = pybind11;

namespace plexora::ui {
namespace {

// An attribute that exists but is None counts as absent.
bool has(py::handle object, const char* name) { return !pyAttrOrNone(object, name).is_none(); }

// The context's component `name`; None when the context offers no components.
py::object component(py::handle context, const char* name)
{
    py::object getComponent = pyAttrOrNone(context, "get_component");
    return getComponent.is_none() ? py::object(py::none()) : getComponent(name);
}

py::object uiManagerMember(py::handle context, const char* name)
{
    py::object uiManager = component(context, "ui_manager");
    return pyTruthy(uiManager) ? pyAttrOrNone(uiManager, name) : py::object(py::none());
}

void openToolbox(py::handle context, const QString& toolboxName)
{
    py::object menuManager = uiManagerMember(context, "menu_manager");
    // The menu manager may hang on the UI manager or be a component of its own; both places are
    // tried in that order.
    if (menuManager.is_none())
        menuManager = component(context, "menu_manager");
    if (pyTruthy(menuManager) && has(menuManager, "open_toolbox"))
        menuManager.attr("open_toolbox")(toolboxName.toStdString());
}

py::object lookUpToolWidget(py::handle toolboxManager, const QString& toolboxName)
{
    const std::string name = toolboxName.toStdString();
    py::object tool = py::none();
    if (has(toolboxManager, "get_toolbox_instance"))
        tool = toolboxManager.attr("get_toolbox_instance")(name);
    // Asked only when the instance lookup is not offered or gave None.
    if (tool.is_none() && has(toolboxManager, "get_toolbox"))
        tool = toolboxManager.attr("get_toolbox")(name);
    if (tool.is_none())
        return py::none();
    // An existing instance is preferred to create_instance(), which would otherwise make a second
    // widget for the same toolbox.
    if (has(tool, "has_instance") && pyTruthy(tool.attr("has_instance")())) {
        py::object widget = tool.attr("get_instance")();
        if (!widget.is_none())
            return widget;
    }
    if (has(tool, "create_instance")) {
        py::object widget = tool.attr("create_instance")();
        if (!widget.is_none())
            return widget;
    }
    // Either attribute marks the tool as being the widget itself, not a holder of one.
    if (has(tool, "jupyterConsoleWidget") || has(tool, "set_code"))
        return tool;
    return py::none();
}

// Selects the console tab and shows the bottom dock without the event bus.
void raiseDirectly(py::handle context)
{
    py::object tabs = pyAttrOrNone(context, "bottom_tab_widget");
    if (tabs.is_none())
        return;
    // Done before the dock is looked up, so the tab is selected even when no dock manager can be
    // found.
    tabs.attr("setCurrentIndex")(kBottomConsoleTab);
    py::object dockManager = uiManagerMember(context, "dock_manager");
    if (dockManager.is_none())
        return;
    py::object docks = pyAttrOrNone(dockManager, "dock_widgets");
    py::object dock = docks.is_none() ? py::object(py::none()) : docks.attr("get")("bottom_panel");
    if (has(dock, "show"))
        dock.attr("show")();
}

} // namespace

py::object resolveToolboxWidget(py::handle context, const QString& toolboxName)
{
    if (context.is_none() || !pyTruthy(context))
        return py::none();
    try {
        openToolbox(context, toolboxName);
    } catch (const std::exception& error) {
        // Failing to open is not final: the widget may still be found through the toolbox manager.
        log::debug("open_toolbox(" + toolboxName.toStdString() + ") via menu_manager failed: " + errorText(error));
    }
    py::object toolboxManager = component(context, "toolbox_manager");
    if (!pyTruthy(toolboxManager))
        return py::none();
    try {
        return lookUpToolWidget(toolboxManager, toolboxName);
    } catch (const std::exception& error) {
        log::debug("Could not resolve toolbox " + toolboxName.toStdString() + ": " + errorText(error));
        return py::none();
    }
}

py::object bottomJupyterConsole(py::handle context)
{
    try {
        return pyAttrOrNone(pyAttrOrNone(context, "console_widget"), "jupyterConsoleWidget");
    } catch (const std::exception& error) {
        log::debug("Could not reach the Jupyter console: " + errorText(error));
        return py::none();
    }
}

void raiseBottomJupyterTab(py::handle context)
{
    if (context.is_none())
        return;
    try {
        py::object bus = pyAttrOrNone(context, "event_bus");
        if (has(bus, "emit")) {
            py::dict payload;
            payload["name"] = "jupyter";
            bus.attr("emit")("raise_bottom_dock", payload);
            // An emit that does not raise counts as success, whether or not anything reacted.
            // Without a bus, or after an exception, the direct route below is taken.
            return;
        }
    } catch (const std::exception& error) {
        log::debug("raise_bottom_dock via event_bus failed: " + errorText(error));
    }
    try {
        raiseDirectly(context);
    } catch (const std::exception& error) {
        log::debug("Could not raise Jupyter bottom tab: " + errorText(error));
    }
}

} // namespace plexora::ui
