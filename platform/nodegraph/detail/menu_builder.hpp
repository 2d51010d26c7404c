#pragma once
// Reads a menu definition file and builds the QMenu of one graph context menu.

#include "nodegraph/graph_menu.hpp"

#include <memory>

class QWidget;

namespace nodegraph {

/// Raises MenuFileError for an unreadable or non-JSON file or a top level that is not a list;
/// entries of the wrong shape are skipped with a warning. Commands run
/// `resolver(function_name, file)(graph)` when chosen; shortcut actions are also added to
/// `shortcutTarget` when given.
std::unique_ptr<NodeGraphMenu> buildMenuFromFile(NodeGraph& graph, const QString& path, const QString& name,
                                                 const MenuCommandResolver& resolver, QWidget* shortcutTarget);

} // namespace nodegraph
