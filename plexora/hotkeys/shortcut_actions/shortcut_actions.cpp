#include "hotkeys/shortcut_actions/shortcut_actions.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QMainWindow>
#include <QStatusBar>

namespace plexora::hotkeys {
namespace {

constexpr int kStatusTimeoutMs = 3000;
constexpr double kZoomInStep = 0.1;
constexpr double kZoomOutStep = 0.2;

void showZoom(nodegraph::NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Zoom level: %1x").arg(graph.get_zoom(), 0, 'f', 1));
}

void selectAllNodes(nodegraph::NodeGraph& graph)
{
    graph.select_all();
    showStatus(graph, QStringLiteral("Selected %1 node(s)").arg(graph.selected_nodes().size()));
}

void clearNodeSelection(nodegraph::NodeGraph& graph)
{
    graph.clear_selection();
    showStatus(graph, QStringLiteral("Selection cleared"));
}

void invertNodeSelection(nodegraph::NodeGraph& graph)
{
    graph.invert_selection();
    showStatus(graph, QStringLiteral("Selection inverted - %1 node(s) selected").arg(graph.selected_nodes().size()));
}

void zoomIn(nodegraph::NodeGraph& graph)
{
    graph.set_zoom(graph.get_zoom() + kZoomInStep);
    showZoom(graph);
}

void zoomOut(nodegraph::NodeGraph& graph)
{
    graph.set_zoom(graph.get_zoom() - kZoomOutStep);
    showZoom(graph);
}

void resetZoom(nodegraph::NodeGraph& graph)
{
    graph.reset_zoom();
    showStatus(graph, QStringLiteral("Zoom reset to default"));
}

} // namespace

const std::vector<std::pair<QString, nodegraph::MenuCommand>>& commandTable()
{
    static const std::vector<std::pair<QString, nodegraph::MenuCommand>> table{
        {QStringLiteral("select_all_nodes"), selectAllNodes},
        {QStringLiteral("clear_node_selection"), clearNodeSelection},
        {QStringLiteral("invert_node_selection"), invertNodeSelection},
        {QStringLiteral("zoom_in"), zoomIn},
        {QStringLiteral("zoom_out"), zoomOut},
        {QStringLiteral("reset_zoom"), resetZoom},
    };
    return table;
}

void registerCommands()
{
    for (const auto& [name, command] : commandTable())
        nodegraph::MenuCommands::registerCommand(name, command);
}

void showStatus(nodegraph::NodeGraph& graph, const QString& text)
{
    nodegraph::NodeViewer* viewer = graph.viewer();
    auto* window = viewer ? qobject_cast<QMainWindow*>(viewer->window()) : nullptr;
    if (window)
        window->statusBar()->showMessage(text, kStatusTimeoutMs);
}

} // namespace plexora::hotkeys
