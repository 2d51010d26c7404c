#pragma once
// The canvas context menu's "Align" submenu follows the selection: the entry is shown and usable
// only while at least two nodes are selected, and inside it the entries whose label begins with
// "Distribute" only while at least three are. Backdrops never count. The rule runs when the
// window builds its menu and each time the canvas is about to show a context menu; between runs
// the entries keep their state.
//
// The menu definition file decides the rest: the top-level entry must open a submenu and read
// exactly "Align" once every "&" is removed; inside it, "&" is ignored in the same way, the
// "Distribute" prefix is case-sensitive, and separators are left alone. Nothing inside the
// submenu is ever hidden. GUI thread only.

class QMenu;

namespace nodegraph {
class NodeGraph;
}

namespace plexora::ui {

/// Applies the rule for `selectedCount` non-backdrop nodes to a context menu; a menu without an
/// "Align" submenu is left exactly as it is.
void applyAlignMenuRule(QMenu& menu, int selectedCount);

/// Counts the graph's selected non-backdrop nodes (0 when the selection cannot be read) and
/// applies the rule to its "graph" context menu, when it has one.
void updateAlignMenuForSelection(nodegraph::NodeGraph& graph);

} // namespace plexora::ui
