/*
 * Binds each editor command's name to the function that runs it and hands the pairs to the menu
 * framework. registerCommands() walks the table returned by commandTable() and registers the
 * entries one by one; the Python module calls it on import and lists its names from the same
 * table, so an entry added there is both registered and listed. showStatus() stands apart from
 * that path: commands call it with the graph they were given to write to the status bar of its
 * window.
 */
#include "hotkeys/shortcut_actions/shortcut_actions.hpp"

#include "hotkeys/shortcut_actions/alignment.hpp"
#include "hotkeys/shortcut_actions/code_commands.hpp"
#include "hotkeys/shortcut_actions/editing_commands.hpp"
#include "hotkeys/shortcut_actions/node_search_dialog.hpp"
#include "hotkeys/shortcut_actions/session_commands.hpp"
#include "hotkeys/shortcut_actions/view_commands.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QMainWindow>
#include <QStatusBar>

namespace plexora::hotkeys {
namespace {

// In milliseconds. It has to stay above zero, because QStatusBar takes a timeout of 0 as "keep the
// message until it is replaced or cleared".
constexpr int kStatusTimeoutMs = 3000;

} // namespace

const std::vector<std::pair<QString, nodegraph::MenuCommand>>& commandTable()
{
    // Built on the first call and kept until the program ends, so references into the table stay
    // valid for callers. The order written here is the order of registration and of
    // command_names() in Python.
    static const std::vector<std::pair<QString, nodegraph::MenuCommand>> table{
        {QStringLiteral("zoom_in"), zoom_in},
        {QStringLiteral("zoom_out"), zoom_out},
        {QStringLiteral("reset_zoom"), reset_zoom},
        {QStringLiteral("layout_h_mode"), layout_h_mode},
        {QStringLiteral("layout_v_mode"), layout_v_mode},
        {QStringLiteral("open_session"), open_session},
        {QStringLiteral("import_session"), import_session},
        {QStringLiteral("save_session"), save_session},
        {QStringLiteral("save_session_as"), save_session_as},
        {QStringLiteral("clear_session"), clear_session},
        {QStringLiteral("export_graph_to_code"), export_graph_to_code},
        {QStringLiteral("preview_graph_code"), preview_graph_code},
        {QStringLiteral("import_code_to_graph"), import_code_to_graph},
        {QStringLiteral("quit_qt"), quit_qt},
        {QStringLiteral("undo"), undo},
        {QStringLiteral("redo"), redo},
        {QStringLiteral("clear_undo"), clear_undo},
        {QStringLiteral("copy_nodes"), copy_nodes},
        {QStringLiteral("cut_nodes"), cut_nodes},
        {QStringLiteral("paste_nodes"), paste_nodes},
        {QStringLiteral("delete_nodes_and_pipes"), delete_nodes_and_pipes},
        {QStringLiteral("extract_nodes"), extract_nodes},
        {QStringLiteral("clear_node_connections"), clear_node_connections},
        {QStringLiteral("select_all_nodes"), select_all_nodes},
        {QStringLiteral("clear_node_selection"), clear_node_selection},
        {QStringLiteral("invert_node_selection"), invert_node_selection},
        {QStringLiteral("disable_nodes"), disable_nodes},
        {QStringLiteral("duplicate_nodes"), duplicate_nodes},
        {QStringLiteral("expand_group_node"), expand_group_node},
        {QStringLiteral("fit_to_selection"), fit_to_selection},
        {QStringLiteral("show_undo_view"), show_undo_view},
        {QStringLiteral("curved_pipe"), curved_pipe},
        {QStringLiteral("straight_pipe"), straight_pipe},
        {QStringLiteral("angle_pipe"), angle_pipe},
        {QStringLiteral("bg_grid_none"), bg_grid_none},
        {QStringLiteral("bg_grid_dots"), bg_grid_dots},
        {QStringLiteral("bg_grid_lines"), bg_grid_lines},
        {QStringLiteral("layout_graph_down"), layout_graph_down},
        {QStringLiteral("layout_graph_up"), layout_graph_up},
        {QStringLiteral("align_nodes_left"), align_nodes_left},
        {QStringLiteral("align_nodes_center"), align_nodes_center},
        {QStringLiteral("align_nodes_right"), align_nodes_right},
        {QStringLiteral("align_nodes_top"), align_nodes_top},
        {QStringLiteral("align_nodes_middle"), align_nodes_middle},
        {QStringLiteral("align_nodes_bottom"), align_nodes_bottom},
        {QStringLiteral("distribute_nodes_horizontal"), distribute_nodes_horizontal},
        {QStringLiteral("distribute_nodes_vertical"), distribute_nodes_vertical},
        {QStringLiteral("add_node"), add_node},
    };
    return table;
}

void registerCommands()
{
    // The pairs are bound by reference, not copied. Since registering a name again replaces its
    // command, the names in the table must be unique: of two equal ones the later would win.
    for (const auto& [name, command] : commandTable())
        nodegraph::MenuCommands::registerCommand(name, command);
}

void showStatus(nodegraph::NodeGraph& graph, const QString& text)
{
    // window() gives the top-level widget above the viewer, or the viewer itself when it has no
    // parent. The cast yields null unless that widget is a QMainWindow, so a canvas shown on its
    // own drops the message.
    nodegraph::NodeViewer* viewer = graph.viewer();
    auto* window = viewer ? qobject_cast<QMainWindow*>(viewer->window()) : nullptr;
    // statusBar() creates the bar if the window has none yet. A new message replaces the current
    // one, which lets a command show its progress first and its result afterwards.
    if (window)
        window->statusBar()->showMessage(text, kStatusTimeoutMs);
}

} // namespace plexora::hotkeys
