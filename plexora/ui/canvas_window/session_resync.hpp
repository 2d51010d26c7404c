#pragma once
// Bringing the canvas back in line after a session was loaded or imported.
//
// A loaded graph holds freshly built nodes whose widgets show the saved texts but whose computed
// state is missing: no outputs were pushed, the if/else nodes have not rebuilt their extra
// conditions and branch ports, optional parameter ports are shown or hidden inconsistently, and
// the status badges show what the saved session recorded of its last run. The window's session
// change slot (Plexora::onSessionChanged) decorates every node, runs the passes below, refreshes
// the code panel, and then fits the view twice (on the next turn of the event loop, never in the
// middle of a load, and 80 ms later) and hides the collapsed optional port labels again (120 ms
// later), since the zoom change of a fit shows them again.
//
// Node work goes through the hooks nodes offer (capability interfaces of the built-in nodes, the
// function node's own members); a node without a hook is passed over. Each step for each node
// swallows its own failure, without a log line, so one node never stops the others.
// GUI thread only.

#include <QRectF>

#include <vector>

namespace nodegraph {
class BaseNode;
class NodeGraph;
} // namespace nodegraph

namespace plexora::ui {

/// Delays of the deferred steps, counted from the session change.
inline constexpr int kSecondFitDelayMs = 80;
inline constexpr int kRehideOptionalPortsDelayMs = 120;

/// The scene rectangle that shows every node: the union of the node views' rectangles widened on
/// each side by 8 % of its extent, at least 80 units. Null when there is nothing to show (no
/// views, or a union less than 1 unit wide or tall).
QRectF nodesFitRectangle(const nodegraph::NodeGraph& graph);

/// Zooms and pans the viewer to nodesFitRectangle(); leaves the view alone when it is null.
void fitAllNodesInView(const nodegraph::NodeGraph& graph);

/// The four passes over one snapshot of the nodes, each to the end before the next:
/// 1. outputs: path dialog nodes (identifier "dialog" or type "dialog.*") and variable nodes
///    (display name "VAR") send their value again; sliders and others are left alone;
/// 2. structure: restorable nodes rebuild what the session holds beyond properties; function
///    nodes with optional parameters show the expanded or connected ones and lay out again;
/// 3. status: resetNodeStatusAfterSessionLoad;
/// 4. loop warning: for-loops set their warning from their connections, last of all.
void resyncNodesAfterSessionLoad(const nodegraph::NodeGraph& graph);
/// The same four passes over `nodes` only (nodes restored from stored data later).
void resyncNodesAfterSessionLoad(const std::vector<nodegraph::BaseNode*>& nodes);

/// Function nodes apply their optional parameter visibility and hide the labels of the hidden
/// ones again.
void rehideOptionalPortsAfterSessionLoad(const nodegraph::NodeGraph& graph);

/// A loaded node has computed nothing yet: a function node's valid and error flags go false and
/// it shows the stale badge; no node keeps the framework's raster status picture beside its
/// vector badge. Raises what the node raises.
void resetNodeStatusAfterSessionLoad(nodegraph::BaseNode& node);

} // namespace plexora::ui
