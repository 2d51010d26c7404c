/*
 * Carries out the canvas's editing commands by calling the graph or its undo stack, and tells the
 * user about it in the status bar. Commands that work on the selection read it before they change
 * anything, because the closing message needs the nodes or their number; those that make a new
 * selection count it afterwards. Selection, history and view belong to the graph, and nothing is
 * kept here between calls. Pipe style, grid and layout go through shared helpers that take what
 * differs as arguments. Exceptions are not caught, so a call that throws skips the closing
 * message.
 */
#include "hotkeys/shortcut_actions/editing_commands.hpp"

#include "hotkeys/shortcut_actions/shortcut_actions.hpp"
#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view_interface.hpp"

#include <QCoreApplication>
#include <QUndoStack>
#include <QUndoView>

#include <algorithm>

namespace plexora::hotkeys {

using nodegraph::BaseNode;
using nodegraph::NodeGraph;

namespace {

// Gives text because the arg() overload that fills two placeholders at once takes strings; a
// second plain number would be read as a field width.
QString count(std::size_t n) { return QString::number(n); }

// Opens an undo macro and closes it however the block ends.
class UndoMacro {
public:
    // Every command pushed from here until the destructor runs becomes part of one undo step named
    // `text`. The stack is used without a null check and must outlive this object.
    UndoMacro(QUndoStack* stack, const QString& text) : m_stack(stack) { m_stack->beginMacro(text); }
    ~UndoMacro() { m_stack->endMacro(); }
    // A copy would call endMacro a second time for the same beginMacro, so copying is ruled out.
    UndoMacro(const UndoMacro&) = delete;
    UndoMacro& operator=(const UndoMacro&) = delete;

private:
    QUndoStack* m_stack;
};

// `name` serves only the messages; the graph gets the numeric style, so each caller has to pass a
// matching pair.
void setPipeStyle(NodeGraph& graph, int style, const QString& name)
{
    showStatus(graph, QStringLiteral("Setting pipe style to %1...").arg(name));
    graph.set_pipe_style(style);
    showStatus(graph, QStringLiteral("Pipe style set to %1").arg(name));
}

void setGridMode(NodeGraph& graph, int mode, const QString& progress, const QString& result)
{
    showStatus(graph, progress);
    graph.set_grid_mode(mode);
    showStatus(graph, result);
}

// Lays out the selected nodes, or the whole graph when nothing is selected, and then brings them
// into view.
void layoutGraph(NodeGraph& graph, bool downStream)
{
    std::vector<BaseNode*> nodes = graph.selected_nodes();
    if (nodes.empty())
        nodes = graph.all_nodes();
    // Taken after the fallback, so both messages give the number of nodes really laid out: with
    // none of 12 selected it is 12, not 0.
    const QString n = count(nodes.size());
    showStatus(graph, QStringLiteral("Auto-layouting %1 node(s) %2...").arg(n, downStream ? QStringLiteral("downstream")
                                                                                          : QStringLiteral("upstream")));
    nodegraph::AutoLayoutArgs args;
    // A copy, since the same list is needed again for fitting the view.
    args.nodes = nodes;
    args.down_stream = downStream;
    graph.auto_layout_nodes(args);
    // The result in view: the laid-out nodes may have moved far from where the user looked.
    if (nodegraph::GraphView* view = graph.graphView())
        view->fitToNodes(nodes);
    showStatus(graph, QStringLiteral("Auto-layout complete (%1 node(s))").arg(n));
}

// Null when the graph has no viewer, in which case quit_qt has no window to close and quits at
// once.
QWidget* viewerWindow(NodeGraph& graph)
{
    nodegraph::NodeViewer* viewer = graph.viewer();
    return viewer ? viewer->window() : nullptr;
}

} // namespace

void undo(NodeGraph& graph)
{
    QUndoStack* stack = graph.undo_stack();
    if (!stack->canUndo()) {
        showStatus(graph, QStringLiteral("Nothing to undo"));
        return;
    }
    // Read before the undo, because afterwards undoText() names the step before this one, or
    // nothing.
    const QString step = stack->undoText();
    graph.undoStep();
    showStatus(graph, QStringLiteral("Undone: %1").arg(step));
}

void redo(NodeGraph& graph)
{
    QUndoStack* stack = graph.undo_stack();
    if (!stack->canRedo()) {
        showStatus(graph, QStringLiteral("Nothing to redo"));
        return;
    }
    // As in undo, the text has to be read first: after the redo it belongs to the next step.
    const QString step = stack->redoText();
    graph.redoStep();
    showStatus(graph, QStringLiteral("Redone: %1").arg(step));
}

void quit_qt(NodeGraph& graph)
{
    // The editor window goes first: closing it settles unsaved changes, and a window kept open
    // keeps the program running. Quitting then closes the other windows, the host's too.
    QWidget* window = viewerWindow(graph);
    // close() returns false when the window refuses to close. The application is then left
    // running, and the later quit is never reached.
    if (window && !window->close()) {
        showStatus(graph, QStringLiteral("Quit cancelled"));
        return;
    }
    showStatus(graph, QStringLiteral("Quitting application..."));
    QCoreApplication::quit();
}

void clear_undo(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Clearing undo history..."));
    // Asked first because a cleared history cannot be brought back; declining leaves it as it is.
    if (graph.question_dialog(QStringLiteral("Clear all undo history, Are you sure?"),
                              QStringLiteral("Clear Undo History"))) {
        graph.clear_undo_stack();
        showStatus(graph, QStringLiteral("Undo history cleared"));
    } else {
        showStatus(graph, QStringLiteral("Clear undo cancelled"));
    }
}

void copy_nodes(NodeGraph& graph)
{
    const QString n = count(graph.selected_nodes().size());
    showStatus(graph, QStringLiteral("Copying %1 node(s)...").arg(n));
    graph.copy_nodes();
    showStatus(graph, QStringLiteral("Copied %1 node(s) to clipboard").arg(n));
}

void cut_nodes(NodeGraph& graph)
{
    // Counted before the cut, which takes these nodes off the graph and so out of the selection.
    const QString n = count(graph.selected_nodes().size());
    showStatus(graph, QStringLiteral("Cutting %1 node(s)...").arg(n));
    graph.cut_nodes();
    showStatus(graph, QStringLiteral("Cut %1 node(s) to clipboard").arg(n));
}

void paste_nodes(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Pasting nodes..."));
    // A clipboard without nodes on it pastes nothing, and the status says so instead of a paste.
    const bool pasted = !graph.paste_nodes().empty();
    showStatus(graph, pasted ? QStringLiteral("Nodes pasted from clipboard") : QStringLiteral("Nothing to paste"));
}

void delete_nodes_and_pipes(NodeGraph& graph)
{
    // Nodes and pipes are both read before anything is deleted, since deleting changes the
    // selection.
    const std::vector<BaseNode*> nodes = graph.selected_nodes();
    const auto pipes = graph.selected_pipes();
    showStatus(graph, QStringLiteral("Deleting %1 node(s) and %2 connection(s)...").arg(count(nodes.size()), count(pipes.size())));
    // Nodes go first, and the loop then handles only pipes whose two nodes are both still there.
    // With one node and two pipes selected, one of them attached to that node, the loop skips that
    // pipe and disconnects the other.
    graph.delete_nodes(nodes);
    for (const auto& [from, to] : pipes) {
        // A pipe of a deleted node went with it; its ports are no longer on the graph.
        if (!graph.contains(from->node()) || !graph.contains(to->node()))
            continue;
        from->disconnect_from(to);
    }
    // Gives the numbers selected at the start, so pipes that went with their nodes are counted
    // too.
    showStatus(graph, QStringLiteral("Deleted %1 node(s) and %2 connection(s)").arg(count(nodes.size()), count(pipes.size())));
}

void extract_nodes(NodeGraph& graph)
{
    const std::vector<BaseNode*> nodes = graph.selected_nodes();
    showStatus(graph, QStringLiteral("Extracting %1 node(s)...").arg(count(nodes.size())));
    graph.extract_nodes(nodes);
    showStatus(graph, QStringLiteral("Extracted %1 node(s)").arg(count(nodes.size())));
}

void clear_node_connections(NodeGraph& graph)
{
    const std::vector<BaseNode*> nodes = graph.selected_nodes();
    showStatus(graph, QStringLiteral("Clearing connections on %1 node(s)...").arg(count(nodes.size())));
    {
        // Makes one undo bring back all the connections, not those of a single port. The inner
        // block closes the macro before the closing message is shown.
        UndoMacro macro(graph.undo_stack(), QStringLiteral("clear selected node connections"));
        for (BaseNode* node : nodes) {
            std::vector<nodegraph::Port*> ports = node->input_ports();
            const std::vector<nodegraph::Port*> outputs = node->output_ports();
            // Inputs and outputs are joined into one list, so that connections on both sides of
            // the node are cleared.
            ports.insert(ports.end(), outputs.begin(), outputs.end());
            for (nodegraph::Port* port : ports)
                port->clear_connections();
        }
    }
    showStatus(graph, QStringLiteral("Cleared connections on %1 node(s)").arg(count(nodes.size())));
}

void select_all_nodes(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Selecting all nodes..."));
    graph.select_all();
    // Counted after select_all, so it is the size of the new selection.
    showStatus(graph, QStringLiteral("Selected %1 node(s)").arg(count(graph.selected_nodes().size())));
}

void clear_node_selection(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Clearing selection..."));
    graph.clear_selection();
    showStatus(graph, QStringLiteral("Selection cleared"));
}

void invert_node_selection(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Inverting selection..."));
    graph.invert_selection();
    // Also read afterwards: with 3 of 10 nodes selected before, the inverted selection has 7.
    showStatus(graph, QStringLiteral("Selection inverted - %1 node(s) selected").arg(count(graph.selected_nodes().size())));
}

void disable_nodes(NodeGraph& graph)
{
    const std::vector<BaseNode*> nodes = graph.selected_nodes();
    showStatus(graph, QStringLiteral("Toggling disable on %1 node(s)...").arg(count(nodes.size())));
    // The messages say "toggling" because the command passes no target state, just the nodes.
    graph.disable_nodes(nodes);
    showStatus(graph, QStringLiteral("Toggled disable on %1 node(s)").arg(count(nodes.size())));
}

void duplicate_nodes(NodeGraph& graph)
{
    const std::vector<BaseNode*> nodes = graph.selected_nodes();
    showStatus(graph, QStringLiteral("Duplicating %1 node(s)...").arg(count(nodes.size())));
    graph.duplicate_nodes(nodes);
    showStatus(graph, QStringLiteral("Duplicated %1 node(s)").arg(count(nodes.size())));
}

void expand_group_node(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Expanding group node..."));
    // The canvas knows no group nodes, so no selection holds one to expand.
    graph.message_dialog(QStringLiteral("Please select a \"GroupNode\" to expand."), QStringLiteral("Expand Group Node"));
    showStatus(graph, QStringLiteral("No group node selected"));
}

void fit_to_selection(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Fitting view to selection..."));
    graph.fit_to_selection();
    showStatus(graph, QStringLiteral("View fitted to selection"));
}

void show_undo_view(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Opening undo history..."));
    // show() returns at once, so the command ends while the history window stays open.
    graph.undo_view()->show();
    showStatus(graph, QStringLiteral("Undo history opened"));
}

// The pipe commands differ only in the constant and in the word shown for it; ANGLE is reported as
// "angled".
void curved_pipe(NodeGraph& graph) { setPipeStyle(graph, nodegraph::PipeLayoutEnum::CURVED, QStringLiteral("curved")); }
void straight_pipe(NodeGraph& graph) { setPipeStyle(graph, nodegraph::PipeLayoutEnum::STRAIGHT, QStringLiteral("straight")); }
void angle_pipe(NodeGraph& graph) { setPipeStyle(graph, nodegraph::PipeLayoutEnum::ANGLE, QStringLiteral("angled")); }

// The grid commands pass whole sentences instead of a name, since switching the grid off is worded
// differently from choosing a pattern.
void bg_grid_none(NodeGraph& graph)
{
    setGridMode(graph, nodegraph::ViewerEnum::GRID_DISPLAY_NONE, QStringLiteral("Turning off background grid..."),
                QStringLiteral("Background grid disabled"));
}

void bg_grid_dots(NodeGraph& graph)
{
    setGridMode(graph, nodegraph::ViewerEnum::GRID_DISPLAY_DOTS, QStringLiteral("Setting background grid to dots..."),
                QStringLiteral("Background grid set to dots"));
}

void bg_grid_lines(NodeGraph& graph)
{
    setGridMode(graph, nodegraph::ViewerEnum::GRID_DISPLAY_LINES, QStringLiteral("Setting background grid to lines..."),
                QStringLiteral("Background grid set to lines"));
}

// The flag is the direction: true lays out downstream, false upstream. Both act on the selection
// or, without one, on all nodes.
void layout_graph_down(NodeGraph& graph) { layoutGraph(graph, true); }
void layout_graph_up(NodeGraph& graph) { layoutGraph(graph, false); }

} // namespace plexora::hotkeys
