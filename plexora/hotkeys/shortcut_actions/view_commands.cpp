/*
 * Changes the zoom level and the layout direction of a graph. The commands share one pattern: put
 * a progress text in the status bar, call the graph, then replace the text with the result, with
 * zoomBy() and setDirection() doing this for the paired commands.
 */
#include "hotkeys/shortcut_actions/view_commands.hpp"

#include "hotkeys/shortcut_actions/shortcut_actions.hpp"
#include "nodegraph/node_graph.hpp"

#include <cmath>

namespace plexora::hotkeys {
namespace {

// Added to the level, not multiplied. The two steps differ, so zooming in once and out once ends
// 0.1 below the start unless the level was clamped.
constexpr double kZoomInStep = 0.1;
constexpr double kZoomOutStep = 0.2;

void zoomBy(nodegraph::NodeGraph& graph, double step, const QString& progress)
{
    showStatus(graph, progress);
    graph.set_zoom(graph.get_zoom() + step);
    // Read back: the framework clamps the level. A level of 0 draws at 100%.
    const double percent = std::round((1.0 + graph.get_zoom()) * 100.0);
    // From level 0 one step in gives (1 + 0.1) * 100, shown as "Zoom level: 110%".
    showStatus(graph, QStringLiteral("Zoom level: %1%").arg(percent, 0, 'f', 0));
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
