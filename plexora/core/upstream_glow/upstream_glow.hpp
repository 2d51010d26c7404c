#pragma once
// Which nodes can influence a node, and showing it: every node upstream of an origin node gets an
// outline in a dimmed version of the selection colour, and the pipes feeding those nodes are drawn
// in that colour, until the highlight is cleared.
//
// The state lives on the framework's items only: the influence marker of node items and pipe
// items, and the pipes' styling. Traversal reads nodes and ports and changes nothing. Every
// operation accepts null and then does nothing. GUI thread only.

#include <QString>

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace nodegraph {
class BaseNode;
class NodeItem;
class PipeItem;
class Port;
class PortItem;
} // namespace nodegraph

namespace plexora::glow {

using nodegraph::BaseNode;

// --- traversal ----------------------------------------------------------------------------------

/// True for the framework's grouping frames; they never take part in a traversal.
bool isBackdrop(const BaseNode* node);
/// The node's id text; none for no node or an empty id.
std::optional<QString> nodeId(const BaseNode* node);
/// The distinct nodes whose outputs feed `node`'s inputs, in port and connection order.
std::vector<BaseNode*> iterDirectPredecessors(const BaseNode* node);
/// Every node upstream of `node` (itself excluded), depth first, last predecessor first.
std::vector<BaseNode*> collectUpstreamNodes(const BaseNode* node);

// --- highlighting -------------------------------------------------------------------------------

/// Red, green, blue and alpha.
using Rgba = std::array<int, 4>;

/// The framework's selected-node border colour, dimmed: 78 % of each component, alpha 65 % but at
/// least 140. `colour` has three or four components.
Rgba dimColor(const std::vector<int>& colour);
/// dimColor of the framework's selected border colour.
Rgba dimSelectedBorderColor();

void setUpstreamGlowHighlight(BaseNode* node, bool enabled);
/// Highlights the nodes upstream of `origin` and the pipes that feed them; returns those nodes.
/// Earlier highlights stay: the caller clears them first.
std::vector<BaseNode*> applyUpstreamInfluenceHighlight(BaseNode* origin);
/// Removes the highlight of these nodes and of the pipes at their ports; the selection look of
/// selected nodes' pipes comes back. A node whose view is gone is skipped, the others still cleared.
void clearInfluenceHighlights(const std::vector<BaseNode*>& nodes);
/// Draws the outline of a highlighted, unselected node item; called after the item is painted.
void paintInfluenceHighlight(nodegraph::NodeItem* nodeItem, QPainter* painter);

/// The port's item, or null.
nodegraph::PortItem* portItem(const nodegraph::Port* port);
/// Pipes at the node's input ports (and output ports), per port in order; not de-duplicated.
std::vector<nodegraph::PipeItem*> iterPortPipes(const BaseNode* node, bool includeOutputs = false);

} // namespace plexora::glow
