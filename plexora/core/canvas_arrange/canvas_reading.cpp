/*
 * Turns the nodes, ports and connections of a live canvas into plain strings, numbers and
 * index-based records that hold no pointer back to a canvas object. The node id, converted to a
 * standard string, is the key throughout: edge ends and position lookups match only on that exact
 * text. nodeSize is the base measurement; port offsets fall back on it, and both centre functions
 * feed its boxes through Extents. Nothing is cached, so each result reflects the canvas at the
 * moment of the call.
 */
#include "core/canvas_arrange/canvas_reading.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

namespace plexora::arrange {

namespace {

/// Share of a port item's rectangle from its corner to its centre.
constexpr double kCenterFactor = 0.5;

std::string text(const QString& value) { return value.toStdString(); }

/// Union of boxes, accumulated extent by extent.
class Extents {
public:
    // Both corners enter both limits, so a box with a negative width or height still widens the
    // union correctly.
    void add(double x, double y, double width, double height)
    {
        m_minX = std::min({m_minX, x, x + width});
        m_maxX = std::max({m_maxX, x, x + width});
        m_minY = std::min({m_minY, y, y + height});
        m_maxY = std::max({m_maxY, y, y + height});
        m_any = true;
    }
    // The middle of the bounding box, not the mean of the node centres: boxes (0, 0, 100, 50) and
    // (200, 100, 140, 56) span x 0..340 and y 0..156, which gives (170, 78).
    std::pair<double, double> center() const
    {
        // With no box added the limits are still opposite infinities, and their sum would be NaN.
        if (!m_any)
            return {0.0, 0.0};
        return {(m_minX + m_maxX) / 2.0, (m_minY + m_maxY) / 2.0};
    }

private:
    // The limits start inverted, so the first box replaces all four of them without a special
    // case.
    double m_minX = std::numeric_limits<double>::infinity();
    double m_maxX = -std::numeric_limits<double>::infinity();
    double m_minY = std::numeric_limits<double>::infinity();
    double m_maxY = -std::numeric_limits<double>::infinity();
    bool m_any = false;
};

} // namespace

EdgeRecord EdgeRecord::reversed() const
{
    // Aggregate initialisation goes by member order. Ids and names are all strings, so reordering
    // the members of EdgeRecord would still compile here but mix them up.
    return {id, target, source, target_port, source_port, target_port_name, source_port_name};
}

layout::EdgeInput EdgeRecord::toInput() const
{
    return {id, source, target, source_port, target_port};
}

std::pair<double, double> nodeSize(const nodegraph::BaseNode& node)
{
    const nodegraph::NodeItem* view = node.view();
    if (!view)
        return {kFallbackWidth, kFallbackHeight};
    return {view->width(), view->height()};
}

std::optional<std::pair<double, double>> portCenterLocal(const nodegraph::BaseNode& node,
                                                         const nodegraph::Port& port)
{
    const nodegraph::PortItem* item = port.view();
    if (!item)
        return std::nullopt;
    const QPointF scenePos = item->scenePos();
    const QRectF rect = item->boundingRect();
    const QPointF nodePos = node.pos();
    // Port and node positions must share one coordinate system for the subtraction to work. A port
    // at (298, 140) with a 22 by 22 rectangle on a node at (300, 100) gives (9, 51).
    return std::pair{scenePos.x() + rect.width() * kCenterFactor - nodePos.x(),
                     scenePos.y() + rect.height() * kCenterFactor - nodePos.y()};
}

std::vector<layout::PortEntry> portSpecs(const nodegraph::BaseNode& node,
                                         const std::vector<nodegraph::Port*>& ports, bool horizontal)
{
    const auto [width, height] = nodeSize(node);
    // A node of the fallback size gives 28 when horizontal and 70 otherwise.
    const double fallback = horizontal ? height / 2.0 : width / 2.0;
    std::vector<layout::PortEntry> specs;
    specs.reserve(ports.size());
    for (const nodegraph::Port* port : ports) {
        const auto local = portCenterLocal(node, *port);
        // The missing centre is tested first, so the optional is read only when it holds a value.
        const double offset = !local ? fallback : horizontal ? local->second : local->first;
        specs.push_back({text(port->name()), offset});
    }
    return specs;
}

std::vector<EdgeRecord> collectEdges(const std::vector<nodegraph::BaseNode*>& nodes)
{
    // All ids are gathered before any pipe is followed, so a target that comes later in the list
    // is still recognised.
    std::set<std::string> nodeIds;
    for (const nodegraph::BaseNode* node : nodes)
        nodeIds.insert(text(node->id()));

    std::vector<EdgeRecord> records;
    // The key keeps its four parts separate because the joined id can be ambiguous: node "a" with
    // port "b:c" and node "a:b" with port "c" both start "a:b:c->".
    std::set<std::array<std::string, 4>> seen;
    for (const nodegraph::BaseNode* node : nodes) {
        const std::string sourceId = text(node->id());
        const std::vector<nodegraph::Port*> outputs = node->output_ports();
        for (std::size_t srcIndex = 0; srcIndex < outputs.size(); ++srcIndex) {
            const nodegraph::Port* out = outputs[srcIndex];
            const std::string srcName = text(out->name());
            for (const nodegraph::Port* in : out->connected_ports()) {
                const nodegraph::BaseNode* target = in ? in->node() : nullptr;
                if (!target)
                    continue;
                const std::string targetId = text(target->id());
                // A node connected to itself passes this test and gets a record like any other
                // pipe.
                if (!nodeIds.count(targetId))
                    continue;
                const std::vector<nodegraph::Port*> inputs = target->input_ports();
                // The index is found by port identity, not by name.
                const auto found = std::find(inputs.begin(), inputs.end(), in);
                const std::int64_t tgtIndex = found == inputs.end() ? 0 : found - inputs.begin();
                const std::string tgtName = text(in->name());
                if (!seen.insert({sourceId, srcName, targetId, tgtName}).second)
                    continue;
                records.push_back({sourceId + ":" + srcName + "->" + targetId + ":" + tgtName, sourceId,
                                   targetId, static_cast<std::int64_t>(srcIndex), tgtIndex, srcName, tgtName});
            }
        }
    }
    return records;
}

std::pair<double, double> nodesCenter(const std::vector<nodegraph::BaseNode*>& nodes)
{
    Extents extents;
    for (const nodegraph::BaseNode* node : nodes) {
        const QPointF pos = node->pos();
        const auto [width, height] = nodeSize(*node);
        extents.add(pos.x(), pos.y(), width, height);
    }
    return extents.center();
}

std::pair<double, double> positionsCenter(const std::vector<nodegraph::BaseNode*>& nodes,
                                          const layout::PositionMap& positions)
{
    Extents extents;
    for (const nodegraph::BaseNode* node : nodes) {
        const layout::Point* pos = positions.find(text(node->id()));
        if (!pos)
            continue;
        // These are the current sizes, as in nodesCenter, so when every node has a position the
        // two centres differ through placement alone.
        const auto [width, height] = nodeSize(*node);
        extents.add(pos->x, pos->y, width, height);
    }
    return extents.center();
}

} // namespace plexora::arrange
