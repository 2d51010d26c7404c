/*
 * Moves the selected nodes so that they line up or are evenly spaced. Each public command passes a
 * mode or an axis to a shared routine, which takes the selection without backdrops, turns it into
 * rectangles and lets the `alignment` functions compute new top-left corners. Those functions work
 * on rectangles alone and touch no node. The routine then writes the corners back as one undo step
 * and reports in the status bar. Rectangles and nodes are matched by index, so the order of the
 * lists must be kept between these steps.
 */
#include "hotkeys/shortcut_actions/alignment.hpp"

#include "hotkeys/shortcut_actions/shortcut_actions.hpp"
#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"

#include <algorithm>
#include <numeric>

namespace plexora::hotkeys {

using nodegraph::BaseNode;
using nodegraph::NodeGraph;

namespace alignment {

// Needs at least one rectangle, because the bounding box starts from the first;
// `alignSelectedNodes` calls it with two or more.
std::vector<QPointF> alignedPositions(const std::vector<QRectF>& rects, const QString& mode)
{
    double left = rects.front().left(), top = rects.front().top();
    double right = rects.front().right(), bottom = rects.front().bottom();
    for (const QRectF& r : rects) {
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    // The middle of the bounding box, not the mean of the node centres.
    const double centreX = (left + right) / 2.0;
    const double centreY = (top + bottom) / 2.0;
    std::vector<QPointF> positions;
    positions.reserve(rects.size());
    for (const QRectF& r : rects) {
        // Starting from the rectangle's own corner keeps the other axis unchanged: "left" sets x
        // and leaves y. For "center", rectangles spanning x 0 to 100 and 200 to 240 have their
        // middle at 120, so their left edges go to 70 and 100.
        QPointF p = r.topLeft();
        if (mode == QLatin1String("left"))
            p.setX(left);
        else if (mode == QLatin1String("center"))
            p.setX(centreX - r.width() / 2.0);
        else if (mode == QLatin1String("right"))
            p.setX(right - r.width());
        else if (mode == QLatin1String("top"))
            p.setY(top);
        else if (mode == QLatin1String("middle"))
            p.setY(centreY - r.height() / 2.0);
        else if (mode == QLatin1String("bottom"))
            p.setY(bottom - r.height());
        positions.push_back(p);
    }
    return positions;
}

// Needs at least two rectangles: the gap is divided by their number minus one, and the first and
// last are read directly.
std::vector<QPointF> distributedPositions(const std::vector<QRectF>& rects, bool horizontal, std::vector<int>& order)
{
    order.resize(rects.size());
    // Indices are sorted instead of the rectangles, so the caller can still find the node that
    // belongs to each result.
    std::iota(order.begin(), order.end(), 0);
    // The other coordinate breaks ties, and rectangles at the same corner keep their input order,
    // so the outcome does not vary between runs.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QRectF& ra = rects[a];
        const QRectF& rb = rects[b];
        return horizontal ? std::pair(ra.x(), ra.y()) < std::pair(rb.x(), rb.y())
                          : std::pair(ra.y(), ra.x()) < std::pair(rb.y(), rb.x());
    });
    auto along = [horizontal](const QRectF& r) { return horizontal ? r.x() : r.y(); };
    auto size = [horizontal](const QRectF& r) { return horizontal ? r.width() : r.height(); };
    const QRectF& first = rects[order.front()];
    const QRectF& last = rects[order.back()];
    const double start = along(first);
    // The far edge of the last rectangle in sorted order, which need not be the farthest edge of
    // all: a wide one that starts earlier may reach beyond it.
    const double end = along(last) + size(last);
    double sizes = 0.0;
    for (const QRectF& r : rects)
        sizes += size(r);
    // For lefts 0, 20, 90 and widths 10, 20, 10 the span is 100 and the sizes add up to 40, so
    // each of the two gaps is 30 and the lefts become 0, 40, 90. When the sizes exceed the span
    // the gap is negative and neighbours overlap evenly.
    const double gap = (end - start - sizes) / static_cast<double>(rects.size() - 1);
    std::vector<QPointF> positions;
    positions.reserve(rects.size());
    double running = start;
    for (int index : order) {
        const QRectF& r = rects[index];
        positions.push_back(horizontal ? QPointF(running, r.y()) : QPointF(r.x(), running));
        // Advances by this rectangle's own size plus the gap, so the free spaces are equal, not
        // the distances between corners.
        running += size(r) + gap;
    }
    return positions;
}

} // namespace alignment

namespace {

constexpr double kFallbackWidth = 140.0;
constexpr double kFallbackHeight = 56.0;

std::vector<BaseNode*> alignableSelection(NodeGraph& graph)
{
    std::vector<BaseNode*> nodes = graph.selected_nodes();
    // Removes backdrops from the local list only; the selection in the graph stays as it is. The
    // minimum counts and the numbers in the status messages therefore leave backdrops out.
    std::erase_if(nodes, [](BaseNode* node) { return dynamic_cast<nodegraph::BackdropNode*>(node) != nullptr; });
    return nodes;
}

// The node's rectangle in scene units; a node without a view counts as 140 by 56.
QRectF nodeRect(const BaseNode& node)
{
    const QPointF pos = node.pos();
    const nodegraph::NodeItem* view = node.view();
    return view ? QRectF(pos, QSizeF(view->width(), view->height()))
                : QRectF(pos, QSizeF(kFallbackWidth, kFallbackHeight));
}

// Keeps the order of `nodes`, so that rectangle i belongs to node i. The pointers are dereferenced
// without a test and must not be null.
std::vector<QRectF> nodeRects(const std::vector<BaseNode*>& nodes)
{
    std::vector<QRectF> rects;
    rects.reserve(nodes.size());
    for (const BaseNode* node : nodes)
        rects.push_back(nodeRect(*node));
    return rects;
}

// Writes the positions as one undo step; the step is closed however the moves end.
void setNodePositions(NodeGraph& graph, const std::vector<std::pair<BaseNode*, QPointF>>& positions,
                      const QString& undoName)
{
    // The step has to be a named object: it spans the loop and closes when it goes out of scope,
    // also when a move throws. An unnamed temporary would end before the first move.
    const nodegraph::UndoStep step(graph, undoName);
    for (const auto& [node, p] : positions)
        node->set_pos(p.x(), p.y());
}

void alignSelectedNodes(NodeGraph& graph, const QString& mode)
{
    const std::vector<BaseNode*> nodes = alignableSelection(graph);
    // Besides informing the user, this keeps an empty list away from `alignedPositions`, and it
    // returns before an undo step is opened.
    if (nodes.size() < 2) {
        showStatus(graph, QStringLiteral("Select two or more nodes to align"));
        return;
    }
    const std::vector<QPointF> positions = alignment::alignedPositions(nodeRects(nodes), mode);
    std::vector<std::pair<BaseNode*, QPointF>> moves;
    // All targets are computed before the first node moves, so no move influences the bounding
    // box.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        moves.emplace_back(nodes[i], positions[i]);
    setNodePositions(graph, moves, QStringLiteral("Align Nodes"));
    showStatus(graph, QStringLiteral("Aligned %1 node(s) %2").arg(nodes.size()).arg(mode));
}

void distributeSelectedNodes(NodeGraph& graph, bool horizontal)
{
    const std::vector<BaseNode*> nodes = alignableSelection(graph);
    // With two nodes both would be end nodes and keep their place, so three is the least that can
    // change anything.
    if (nodes.size() < 3) {
        showStatus(graph, QStringLiteral("Select three or more nodes to distribute"));
        return;
    }
    std::vector<int> order;
    const std::vector<QPointF> positions = alignment::distributedPositions(nodeRects(nodes), horizontal, order);
    std::vector<std::pair<BaseNode*, QPointF>> moves;
    // `positions` follows the sorted order, not the selection order, so the node is looked up
    // through `order`: with `order` = {2, 0, 1}, the first position belongs to `nodes[2]`.
    for (std::size_t i = 0; i < order.size(); ++i)
        moves.emplace_back(nodes[order[i]], positions[i]);
    // The capitalised word goes into the undo name, its lower-case form into the status message.
    const QString axis = horizontal ? QStringLiteral("Horizontally") : QStringLiteral("Vertically");
    setNodePositions(graph, moves, QStringLiteral("Distribute Nodes %1").arg(axis));
    showStatus(graph, QStringLiteral("Distributed %1 node(s) %2").arg(nodes.size()).arg(axis.toLower()));
}

} // namespace

// The word must match one that `alignedPositions` compares with. An unknown word would keep every
// position, yet still open an undo step and report success. The same word appears in the status
// message.
void align_nodes_left(NodeGraph& graph) { alignSelectedNodes(graph, QStringLiteral("left")); }
void align_nodes_center(NodeGraph& graph) { alignSelectedNodes(graph, QStringLiteral("center")); }
void align_nodes_right(NodeGraph& graph) { alignSelectedNodes(graph, QStringLiteral("right")); }
void align_nodes_top(NodeGraph& graph) { alignSelectedNodes(graph, QStringLiteral("top")); }
void align_nodes_middle(NodeGraph& graph) { alignSelectedNodes(graph, QStringLiteral("middle")); }
void align_nodes_bottom(NodeGraph& graph) { alignSelectedNodes(graph, QStringLiteral("bottom")); }
// The flag selects the axis: true spaces the nodes along x and keeps each y, false the reverse.
void distribute_nodes_horizontal(NodeGraph& graph) { distributeSelectedNodes(graph, true); }
void distribute_nodes_vertical(NodeGraph& graph) { distributeSelectedNodes(graph, false); }

} // namespace plexora::hotkeys
