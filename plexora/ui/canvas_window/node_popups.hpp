#pragma once
// The canvas node popups: what the shared information panel shows for a node on the canvas and
// where it is anchored. The hover tracking (canvas_hover.hpp) decides when.
//
// - Error popup, behind the status badge of a node in error or warning state: the error text
//   (else the warning text) with the node's display name as title (the framework gives every
//   node one) and its type string as subtitle, beside the badge.
// - Documentation popup, behind the title band (beside the node, tops aligned) or the
//   information badge (beside the badge): the documentation of the node's registered type.
//
// The panel is hidden here only when the type is unknown or a popup cannot be placed; otherwise
// it keeps what it showed and hides itself once the pointer has left it and its anchor.
// GUI thread only.

#include <QPointF>
#include <QString>

#include <optional>

namespace nodegraph {
class AbstractNodeItem;
class BaseNode;
class NodeGraph;
} // namespace nodegraph
namespace plexora::docs {
class BlockDocsPanel;
}

namespace plexora::ui::popups {

inline constexpr const char* kErrorFallback = "An error occurred while executing this node.";
inline constexpr const char* kWarningFallback = "This node has a warning.";

/// The error popup's message: the error text when the node's last evaluation failed, else the
/// warning text when it carries a warning (each replaced by its fallback when empty); none when
/// the node is in neither state.
std::optional<QString> nodeStatusMessage(const nodegraph::BaseNode& node);

/// Where the pointer is now, in scene coordinates; none when it cannot be read.
std::optional<QPointF> pointerScenePos(const nodegraph::NodeGraph& graph);

/// The error popup for `view` once its dwell has expired. Shows nothing when the pointer (if it
/// can be read) is no longer on that view's error badge, or the node left its error or warning
/// state.
void showNodeError(nodegraph::NodeGraph& graph, docs::BlockDocsPanel* panel, nodegraph::AbstractNodeItem* view);

/// The documentation popup for `view` once its title dwell has expired. Shows nothing when the
/// pointer (if it can be read) has left that title band, or lies on any error badge or any
/// information badge.
void showNodeInfoAfterDwell(nodegraph::NodeGraph& graph, docs::BlockDocsPanel* panel,
                            nodegraph::AbstractNodeItem* view);

/// The documentation popup for `view`: beside its information badge when `immediate`, else
/// beside the node with the panel's top at the node's top.
void showNodeInfoForView(nodegraph::NodeGraph& graph, docs::BlockDocsPanel* panel, nodegraph::AbstractNodeItem* view,
                         bool immediate);

} // namespace plexora::ui::popups
