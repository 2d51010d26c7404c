#pragma once
// canvas_arrange: the canvas's auto-layout, done by the layered layout engine.
//
// Once `patchNodegraphAutoLayout` has run, every `NodeGraph::auto_layout_nodes` call reaches
// `autoLayoutNodes`. It reads the canvas (node boxes, port centres, pipes between the laid-out
// nodes), lays the nodes out with the engine (layers left to right for a horizontal graph, top to
// bottom otherwise), keeps the centre of the laid-out group where it was, and moves the nodes and
// re-wraps the requested backdrops in one undo step "Auto Layout Nodes". Pipes keep the viewer's
// pipe style; the engine's routes are dropped.
//
// Backdrops in the request are never laid out: each is re-wrapped around the nodes it held before
// the layout. A request without any other node changes nothing and records no undo step.
//
// The layout depends on the graph only: the engine is not asked to follow the current drawing
// (where nodes were dropped, in the order they were made), so every pipe runs with the layers and
// the same graph gets the same layers however it was built, loaded or selected.
//
// Upstream requests (`down_stream` false) hand the engine every pipe reversed, so the layers run
// against the flow of the pipes. Each node's port lists are exchanged with the pipes, so that a
// reversed pipe's port index still names the port it is attached to.
//
// When the engine fails, the error is logged ("Auto-layout failed, falling back: <error>") on
// this module's logger and the auto-layout that was installed before the adapter (the
// framework's own) runs on the non-backdrop nodes; nothing else moves.
//
// GUI thread only. The module keeps no state besides the replaced auto-layout.

#include "support/export.hpp"

#include "core/tiered_layout/driver.hpp"
#include "core/tiered_layout/layout_options.hpp"
#include "core/tiered_layout/payload.hpp"

#include "nodegraph/node_graph.hpp"

#include <functional>
#include <vector>

namespace plexora::arrange {

/// The module's logger (its dotted module path).
inline constexpr const char* kLoggerName = "orvane_ext_plexora.core.canvas_arrange";
/// Label of the one undo step of a layout.
inline constexpr const char* kUndoLabel = "Auto Layout Nodes";
/// Mark of the auto-layout hook slot once the adapter is installed.
inline constexpr const char* kPatchedMark = "_plx_auto_layout_patched";

/// Layer gap, sibling gap and margins the canvas asks of the engine.
inline constexpr double kSpacingNodeNode = 16.0;
inline constexpr double kSpacingBetweenLayers = 48.0;
inline constexpr double kSpacingEdgeEdge = 10.0;
inline constexpr double kSpacingEdgeNode = 12.0;
inline constexpr double kPadding = 24.0;

/// Lays out `args.nodes` (all nodes of the graph when absent; an empty list is an empty request)
/// as described above. `start_nodes` is ignored. Null entries and nodes of other graphs are
/// skipped. An error while moving nodes still closes the undo step, then propagates; an error of
/// the fallback auto-layout propagates.
PLEXORA_API void autoLayoutNodes(nodegraph::NodeGraph& graph, const nodegraph::AutoLayoutArgs& args);

/// Installs `autoLayoutNodes` as the auto-layout of every graph, once per process; the behaviour it
/// replaces becomes the fallback. A second call does nothing.
PLEXORA_API void patchNodegraphAutoLayout();

/// The engine options of a layout request (horizontal: RIGHT, else DOWN), never interactive.
PLEXORA_API layout::LayoutOptions layoutOptions(bool horizontal);

namespace testing {
/// The engine call; the default is `layout::layout` with the default component gap.
using Engine = std::function<layout::LayoutResult(const std::vector<layout::NodeInput>&,
                                                  const std::vector<layout::EdgeInput>&,
                                                  const layout::LayoutOptions&)>;
/// Replaces the engine call (to observe its input or make it fail); an empty function restores
/// the real engine.
PLEXORA_API void setEngine(Engine engine);
} // namespace testing

} // namespace plexora::arrange
