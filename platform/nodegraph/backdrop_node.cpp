/*
 * Implements a frame node that groups others by geometry alone: no list of members is kept, so
 * membership is worked out from rectangles on request. nodes() tests which rectangles lie within
 * the frame, and wrap_nodes() fits the frame around given ones. Position and size go through
 * set_property, so such edits follow the base class's undo path.
 */
#include "nodegraph/backdrop_node.hpp"

#include "nodegraph/node_graph.hpp"

#include <QRectF>

#include <algorithm>
#include <limits>
#include <optional>

namespace nodegraph {

namespace {

constexpr double kPadding = 40.0;
constexpr double kTitleHeight = 30.0;

// Null or text falls back instead of throwing, so a node without a stored size counts as 0 wide or
// high.
double number(const PropertyValue& value, double fallback)
{
    return value.is_number() ? value.get<double>() : fallback;
}

QRectF nodeRect(const BaseNode& node)
{
    return {node.pos(), QSizeF(number(node.get_property(QStringLiteral("width")), 0.0),
                               number(node.get_property(QStringLiteral("height")), 0.0))};
}

} // namespace

NodeType BackdropNode::nodeType()
{
    return {DefaultNodeIdentifier, QStringLiteral("Backdrop"), QStringLiteral("BackdropNode")};
}

BackdropNode::BackdropNode()
    : BackdropNode(nodeType())
{
}

BackdropNode::BackdropNode(NodeType type)
    : BaseNode(std::move(type), NodeViewKind::Backdrop)
{
    create_property(QStringLiteral("backdrop_text"), "");
    model().setPropertyBuiltin(QStringLiteral("color"), PropertyValue::array({5, 129, 138, 255}));
    model().setPropertyBuiltin(QStringLiteral("width"), 300.0);
    model().setPropertyBuiltin(QStringLiteral("height"), 200.0);
}

std::vector<BaseNode*> BackdropNode::nodes() const
{
    std::vector<BaseNode*> inside;
    if (!graph())
        return inside;
    const QRectF frame = nodeRect(*this);
    for (BaseNode* node : graph()->all_nodes()) {
        if (node != this && frame.contains(nodeRect(*node)))
            inside.push_back(node);
    }
    return inside;
}

void BackdropNode::wrap_nodes(const std::vector<BaseNode*>& nodes)
{
    if (nodes.empty())
        return;
    QRectF bounds;
    for (BaseNode* node : nodes)
        bounds = bounds.isNull() ? nodeRect(*node) : bounds.united(nodeRect(*node));
    // The top also makes room for the title: one 160 x 60 node at (100, 100) gives a frame at (60,
    // 30) of 240 x 170.
    bounds.adjust(-kPadding, -kPadding - kTitleHeight, kPadding, kPadding);
    // Lives until the function returns, so the edits to pos, width and height below share one undo
    // step.
    std::optional<UndoStep> step;
    if (graph())
        step.emplace(*graph(), QStringLiteral("Wrap Nodes"));
    set_pos(bounds.x(), bounds.y());
    set_size(bounds.width(), bounds.height());
}

void BackdropNode::set_size(double width, double height)
{
    set_property(QStringLiteral("width"), width);
    set_property(QStringLiteral("height"), height);
}

QSizeF BackdropNode::size() const
{
    return {number(get_property(QStringLiteral("width")), 0.0), number(get_property(QStringLiteral("height")), 0.0)};
}

} // namespace nodegraph
