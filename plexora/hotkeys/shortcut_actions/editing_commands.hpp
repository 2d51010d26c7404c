#pragma once
// The editing commands of the canvas: clipboard, deletion, connections, selection, view, pipe
// style, background grid and automatic layout. Each takes the node graph, reports what it does and
// what it did in the status bar (showStatus), and lets an error of the framework reach its caller
// (the window's dispatcher reports it); undo macros are closed first.

#include <QString>

#include <utility>
#include <vector>

namespace nodegraph {
class NodeGraph;
}

namespace plexora::hotkeys {

// Undo history.
/// Undoes the last step of the graph's undo history ("Nothing to undo" when there is none).
void undo(nodegraph::NodeGraph& graph);
/// Redoes the step last undone ("Nothing to redo" when there is none).
void redo(nodegraph::NodeGraph& graph);

// Clipboard, deletion and connections.
/// Closes the graph's window, which settles unsaved changes first (the editor window asks Save /
/// Discard / Cancel), then leaves the application; nothing happens when the window stays open.
void quit_qt(nodegraph::NodeGraph& graph);
void clear_undo(nodegraph::NodeGraph& graph);
void copy_nodes(nodegraph::NodeGraph& graph);
void cut_nodes(nodegraph::NodeGraph& graph);
/// Pastes (on the editor's canvas the window links pasted if/else copies to each other).
void paste_nodes(nodegraph::NodeGraph& graph);
void delete_nodes_and_pipes(nodegraph::NodeGraph& graph);
void extract_nodes(nodegraph::NodeGraph& graph);
void clear_node_connections(nodegraph::NodeGraph& graph);

// Selection and selected nodes.
void select_all_nodes(nodegraph::NodeGraph& graph);
void clear_node_selection(nodegraph::NodeGraph& graph);
void invert_node_selection(nodegraph::NodeGraph& graph);
void disable_nodes(nodegraph::NodeGraph& graph);
/// Duplicates (on the editor's canvas the window links the copies of a pair to each other).
void duplicate_nodes(nodegraph::NodeGraph& graph);
/// The canvas has no group nodes: answers "No group node selected" (with the dialog when the
/// selection is empty).
void expand_group_node(nodegraph::NodeGraph& graph);

// View, pipes, grid and layout.
void fit_to_selection(nodegraph::NodeGraph& graph);
void show_undo_view(nodegraph::NodeGraph& graph);
void curved_pipe(nodegraph::NodeGraph& graph);
void straight_pipe(nodegraph::NodeGraph& graph);
void angle_pipe(nodegraph::NodeGraph& graph);
void bg_grid_none(nodegraph::NodeGraph& graph);
void bg_grid_dots(nodegraph::NodeGraph& graph);
void bg_grid_lines(nodegraph::NodeGraph& graph);
void layout_graph_down(nodegraph::NodeGraph& graph);
void layout_graph_up(nodegraph::NodeGraph& graph);

} // namespace plexora::hotkeys
