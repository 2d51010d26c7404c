#pragma once
// How the editor window reaches the host's tools: a toolbox widget by name, the Jupyter console
// of the bottom dock, and bringing the console's tab to the front.
//
// The host is optional and only partly known. The host application context (and everything
// reached from it) is a Python object probed member by member: a missing member quietly ends the
// step that needs it. Failures of host calls are written to the root log at debug level; nothing
// here shows anything to the user (message boxes are the callers' business).
//
// Members used: context `get_component` ("ui_manager", "menu_manager", "toolbox_manager"),
// `event_bus`, `console_widget`, `bottom_tab_widget`; UI manager `menu_manager`, `dock_manager`
// (its `dock_widgets` mapping holds "bottom_panel"); menu manager `open_toolbox`; toolbox manager
// `get_toolbox_instance`, `get_toolbox`; tool object `has_instance`, `get_instance`,
// `create_instance`; event bus `emit`; console holder `jupyterConsoleWidget`.
//
// All functions need the GIL and run on the GUI thread.

#include <pybind11/pybind11.h>

#include "support/export.hpp"

#include <QString>

namespace plexora::ui {

/// The console is the fifth tab (index 4) of the host's bottom tab widget.
inline constexpr int kBottomConsoleTab = 4;

/// The widget of the host tool `toolboxName`, or the tool object itself when it looks like the
/// widget (it has `jupyterConsoleWidget` or `set_code`), or None.
///
/// Asks the menu manager (the UI manager's, else the context's component) to open the tool first;
/// a failure there leaves the debug line "open_toolbox(<name>) via menu_manager failed: <error>"
/// and the lookup goes on. The tool comes from the toolbox manager (`get_toolbox_instance`, then
/// `get_toolbox`); its widget from `get_instance` when `has_instance` says so, else from
/// `create_instance`. A failing lookup gives None and the debug line "Could not resolve toolbox
/// <name>: <error>". An error raised while asking the context for the toolbox manager propagates.
/// The name is passed to the host as given (the host matches tool names regardless of case).
PLEXORA_API pybind11::object resolveToolboxWidget(pybind11::handle context, const QString& toolboxName);

/// The host's Jupyter console widget (`console_widget.jupyterConsoleWidget`), or None. A host
/// object that fails while being read (a deleted widget) counts as missing, with a debug line.
PLEXORA_API pybind11::object bottomJupyterConsole(pybind11::handle context);

/// Brings the console's tab in the bottom dock to the front: through the event bus
/// (`emit("raise_bottom_dock", {"name": "jupyter"})`), or, when there is no bus, it has no `emit`
/// or the request fails, by selecting tab 4 of `bottom_tab_widget` and showing the dock
/// "bottom_panel" of the UI manager's dock manager. Debug lines: "raise_bottom_dock via event_bus
/// failed: <error>", "Could not raise Jupyter bottom tab: <error>". Without a context (None) it
/// does nothing.
PLEXORA_API void raiseBottomJupyterTab(pybind11::handle context);

} // namespace plexora::ui
