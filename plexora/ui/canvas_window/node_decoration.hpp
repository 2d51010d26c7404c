#pragma once
// Canvas housekeeping of the editor window: the viewer's modifier reset on focus loss, and the
// decoration every node on the canvas carries.
//
// Focus reset: the viewer tracks Shift, Ctrl and Alt from its own key events. A dialog opened by a
// Shift shortcut takes the focus before the key release reaches the viewer, which then goes on
// believing Shift is held (dim cursor overlay shown, node drags broken). The reset clears the
// modifier state and the overlay on every focus loss, before the viewer's own focus-out handling.
//
// Decoration: the information badge at the top right of the node's view, no tooltip on the view,
// and input ports lined up with their embedded widgets. A node kept in place of a type that is not
// available (nodegraph::PlaceholderNode) shows the error badge, whose tooltip gives its reason (the window puts
// it in the user's words, see placeholder_notes.hpp). Repeating it is harmless: the badge is
// re-placed, not duplicated, and the alignment is installed once per view.
//
// Housekeeping never lets one node stop the others: each step for each node swallows its own
// failure, without a log line. GUI thread only.

namespace nodegraph {
class BaseNode;
class NodeGraph;
class NodeViewer;
} // namespace nodegraph

namespace plexora::ui {

/// Mark on the viewer's focus-out hook slot: the reset is installed.
inline constexpr const char* kModifierResetMark = "_plx_modifier_reset_installed";

/// Installs the focus reset on `viewer`, at most once per viewer (later calls do nothing). The
/// viewer's previous focus-out behaviour runs after the reset, also when the reset fails.
/// Raises std::invalid_argument for a null viewer.
void installViewerModifierResetOnFocusOut(nodegraph::NodeViewer* viewer);

/// The three decoration steps for one node (null, or a node without a view: nothing happens).
void decorateCanvasNode(nodegraph::BaseNode* node);

/// Decorates every node of the graph in graph order.
void decorateAllCanvasNodes(const nodegraph::NodeGraph& graph);

/// Runs `step` and swallows any failure: canvas housekeeping goes on with the next step or node.
template <typename Step>
void quietly(Step&& step) noexcept
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace plexora::ui
