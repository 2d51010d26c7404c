#pragma once
// The editor commands: functions of the node graph that menus, the canvas shortcuts and the
// window's dispatcher run by name. The module's table is the only source of commands: loading
// the module registers every entry in the framework's command registry
// (nodegraph::MenuCommands), and a name that is not in the table runs nothing.
//
// Commands report in the status bar of the canvas viewer's window for 3000 ms. An error a
// command does not handle itself propagates to the caller (the dispatcher reports it).

#include "nodegraph/graph_menu.hpp"

#include <QString>

#include <utility>
#include <vector>

namespace nodegraph {
class NodeGraph;
}

namespace plexora::hotkeys {

/// The commands by name, in table order.
const std::vector<std::pair<QString, nodegraph::MenuCommand>>& commandTable();

/// Registers every command of the table with nodegraph::MenuCommands (again: replaces).
void registerCommands();

/// Shows `text` for 3000 ms in the status bar of the window that holds the graph's viewer; does
/// nothing without a viewer or such a window.
void showStatus(nodegraph::NodeGraph& graph, const QString& text);

} // namespace plexora::hotkeys
