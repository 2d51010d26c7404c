#pragma once
// Reads a menu definition file and builds the QMenu of one graph context menu.

#include "nodegraph/graph_menu.hpp"

#include <memory>

class QWidget;

namespace nodegraph {

/// Raises MenuFileError for an unreadable file or an entry of the wrong shape. Commands run
/// `resolver(function_name, file)(graph)` when chosen; shortcut actions are also added to
/// `shortcutTarget` when given.
std::unique_ptr<NodeGraphMenu> buildMenuFromFile(NodeGraph& graph, const QString& path, const QString& name,
                                                 const MenuCommandResolver& resolver, QWidget* shortcutTarget);

} // namespace nodegraph
