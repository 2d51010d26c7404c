// Influence highlighting: markers on node items and pipe items, the dimmed colour, the pipe
// styling and the outline painted over highlighted node items.

#include "core/upstream_glow/upstream_glow.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <stdexcept>

namespace plexora::glow {

namespace {

// Marks and recolours the pipes at the node's inputs. Pipes coming out of the origin are passed
// over, which matters only in a loop: with A feeding B and B feeding A, highlighting from A leaves
// the pipe from A to B alone. A pipe without a source port is still highlighted.
void highlightInfluencePipes(const BaseNode* node, const nodegraph::NodeItem* originView)
{
    const Rgba dim = dimSelectedBorderColor();
    const QColor pipeColour(dim[0], dim[1], dim[2], 200);
    for (nodegraph::PipeItem* pipe : iterPortPipes(node, false)) {
        const nodegraph::PortItem* source = pipe->output_port();
        const nodegraph::NodeItem* sourceItem = source ? source->node() : nullptr;
        if (originView && sourceItem == originView)
            continue;
        // The marker has to accompany the styling, since resetInfluencePipes restores marked pipes
        // only.
        pipe->setInfluenceHighlight(true);
        pipe->set_pipe_styling(pipeColour, 2, 0);
    }
}

// Looks at output pipes too, a wider set than was highlighted; the marker check keeps other pipes'
// styling untouched. A pipe met a second time is already unmarked and is skipped.
void resetInfluencePipes(const BaseNode* node)
{
    for (nodegraph::PipeItem* pipe : iterPortPipes(node, true)) {
        if (!pipe->influenceHighlight())
            continue;
        pipe->setInfluenceHighlight(false);
        pipe->reset();
    }
}

} // namespace

Rgba dimColor(const std::vector<int>& colour)
{
    if (colour.size() < 3)
        throw std::invalid_argument("a colour needs red, green and blue");
    Rgba result{};
    // The cast drops the fraction before clamping: 255 * 0.78 = 198.9 gives 198.
    for (std::size_t i = 0; i < 3; ++i)
        result[i] = std::clamp(static_cast<int>(colour[i] * 0.78), 0, 255);
    const int alpha = colour.size() > 3 ? colour[3] : 255;
    // A missing alpha counts as opaque, giving 165 (from 165.75). The lower limit takes over for
    // faint colours: 200 would give 130 and becomes 140.
    result[3] = std::max(static_cast<int>(alpha * 0.65), 140);
    return result;
}

Rgba dimSelectedBorderColor()
{
    const nodegraph::Rgba selected = nodegraph::NodeEnum::SELECTED_BORDER_COLOR;
    return dimColor({selected.r, selected.g, selected.b, selected.a});
}

nodegraph::PortItem* portItem(const nodegraph::Port* port)
{
    return port ? port->view() : nullptr;
}

// Input pipes come before output pipes. With outputs included, a pipe from a node back to itself
// is listed twice, so callers must tolerate repeats.
std::vector<nodegraph::PipeItem*> iterPortPipes(const BaseNode* node, bool includeOutputs)
{
    std::vector<nodegraph::PipeItem*> pipes;
    if (!node)
        return pipes;
    std::vector<nodegraph::Port*> ports = node->input_ports();
    if (includeOutputs) {
        const std::vector<nodegraph::Port*> outputs = node->output_ports();
        ports.insert(ports.end(), outputs.begin(), outputs.end());
    }
    for (const nodegraph::Port* port : ports) {
        const nodegraph::PortItem* item = portItem(port);
        if (!item)
            continue;
        const QList<nodegraph::PipeItem*> connected = item->connected_pipes();
        for (nodegraph::PipeItem* pipe : connected) {
            if (pipe)
                pipes.push_back(pipe);
        }
    }
    return pipes;
}

void setUpstreamGlowHighlight(BaseNode* node, bool enabled)
{
    nodegraph::NodeItem* view = node ? node->view() : nullptr;
    if (view)
        view->setInfluenceHighlight(enabled); // also asks the item to repaint
}

// The traversal finishes before any marker is set. Keep the returned list for
// clearInfluenceHighlights, which needs the nodes and does not search for them again.
std::vector<BaseNode*> applyUpstreamInfluenceHighlight(BaseNode* origin)
{
    const nodegraph::NodeItem* originView = origin ? origin->view() : nullptr;
    std::vector<BaseNode*> upstream = collectUpstreamNodes(origin);
    for (BaseNode* node : upstream) {
        setUpstreamGlowHighlight(node, true);
        highlightInfluencePipes(node, originView);
    }
    return upstream;
}

void clearInfluenceHighlights(const std::vector<BaseNode*>& nodes)
{
    // The order within a node matters: reset its pipes first, then restore the selection look. A
    // later node sharing such a pipe does not undo this, because the pipe's marker is already off.
    for (BaseNode* node : nodes) {
        if (!node)
            continue;
        setUpstreamGlowHighlight(node, false);
        resetInfluencePipes(node);
        nodegraph::NodeItem* view = node->view();
        // Resetting may have removed the selection look of a selected node's pipes.
        if (view && view->selected())
            view->highlight_pipes(true);
    }
}

void paintInfluenceHighlight(nodegraph::NodeItem* nodeItem, QPainter* painter)
{
    // Selection hides the outline but leaves the marker set, so the outline returns after
    // deselection unless the highlight was cleared meanwhile.
    if (!nodeItem || !painter || !nodeItem->influenceHighlight() || nodeItem->selected())
        return;
    const Rgba dim = dimSelectedBorderColor();
    const QRectF rect = nodeItem->boundingRect();
    // Inset by one unit on each side: a 100 by 60 item gets a 98 by 58 outline. Half the 1.4 pen
    // is 0.7, so at normal zoom the stroke stays within the bounding rectangle, outside which Qt
    // expects no painting.
    const QRectF outline(rect.left() + 1.0, rect.top() + 1.0, rect.width() - 2.0, rect.height() - 2.0);
    painter->save();
    try {
        QPen pen(QColor(dim[0], dim[1], dim[2], dim[3]), 1.4);
        // Zoomed out, keep the outline 1.4 device pixels wide; otherwise it grows with the view.
        const nodegraph::NodeViewer* viewer = nodeItem->viewer();
        if (viewer && viewer->get_zoom() < 0.0)
            pen.setCosmetic(true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(pen);
        painter->drawRoundedRect(outline, 4.0, 4.0);
    } catch (...) {
        // Restoring on the error path as well keeps the painter's save and restore calls paired
        // for whoever paints next.
        painter->restore();
        throw;
    }
    painter->restore();
}

} // namespace plexora::glow
