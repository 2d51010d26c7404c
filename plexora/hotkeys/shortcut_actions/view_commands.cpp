#include "hotkeys/shortcut_actions/view_commands.hpp"

#include "hotkeys/shortcut_actions/shortcut_actions.hpp"
#include "nodegraph/node_graph.hpp"

namespace plexora::hotkeys {
namespace {

constexpr double kZoomInStep = 0.1;
constexpr double kZoomOutStep = 0.2;

void zoomBy(nodegraph::NodeGraph& graph, double step, const QString& progress)
{
    showStatus(graph, progress);
    const double zoom = graph.get_zoom() + step;
    graph.set_zoom(zoom);
    // The computed level, not one read back: the framework may clamp it.
    showStatus(graph, QStringLiteral("Zoom level: %1x").arg(zoom, 0, 'f', 1));
}

void setDirection(nodegraph::NodeGraph& graph, int direction, const QString& name)
{
    showStatus(graph, QStringLiteral("Setting %1 layout...").arg(name));
    graph.set_layout_direction(direction);
    showStatus(graph, QStringLiteral("Layout direction set to %1").arg(name));
}

} // namespace

void zoom_in(nodegraph::NodeGraph& graph) { zoomBy(graph, kZoomInStep, QStringLiteral("Zooming in...")); }
void zoom_out(nodegraph::NodeGraph& graph) { zoomBy(graph, -kZoomOutStep, QStringLiteral("Zooming out...")); }

void reset_zoom(nodegraph::NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Resetting zoom..."));
    graph.reset_zoom();
    showStatus(graph, QStringLiteral("Zoom reset to default"));
}

void layout_h_mode(nodegraph::NodeGraph& graph) { setDirection(graph, 0, QStringLiteral("horizontal")); }
void layout_v_mode(nodegraph::NodeGraph& graph) { setDirection(graph, 1, QStringLiteral("vertical")); }

} // namespace plexora::hotkeys
