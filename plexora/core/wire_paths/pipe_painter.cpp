/*
 * Stands in for the framework's pipe painter and draws finished pipes along stored routes.
 * patchWirePaths puts paint into the framework's hook and keeps the painter that was there; paint
 * then tries drawStoredRoute and calls the kept painter when that returns false or throws. Routes
 * come from the process-wide store, whose lookup drops a route when an end node has moved. Routes
 * must therefore be stored under the key of pipeLookupKey and with positions as nodeItemPos gives
 * them, or they will not be found.
 */
#include "core/wire_paths/pipe_painter.hpp"

#include "support/log.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QPainterPath>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace plexora::wires {

namespace {

using nodegraph::PipeItem;
using nodegraph::PortItem;
using DrawPath = std::function<void(PipeItem&, PortItem*, PortItem*, std::optional<QPointF>)>;

/// The painter the stored routes are drawn in place of.
DrawPath& frameworkPainter()
{
    // Created on first use and empty until patchWirePaths fills it. Calling it while empty would
    // throw std::bad_function_call.
    static DrawPath instance;
    return instance;
}

std::optional<std::string> nodeIdOf(const PortItem& port)
{
    const nodegraph::NodeItem* item = port.node();
    if (!item)
        return std::nullopt;
    QString id = item->id();
    if (id.isEmpty() && item->node())
        id = item->node()->id();
    // An empty id would let different nodes share one key, so it counts as missing.
    if (id.isEmpty())
        return std::nullopt;
    return id.toStdString();
}

std::optional<std::string> portNameOf(const PortItem& port)
{
    const QString name = port.name();
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

// The exception for a missing node item is caught in paint, which then leaves the pipe to the
// framework.
const nodegraph::NodeItem& nodeOf(const PortItem& port)
{
    if (!port.node())
        throw std::runtime_error("pipe port '" + port.name().toStdString() + "' has no node item");
    return *port.node();
}

/// Draws `pipe` along its stored route; false when the framework must draw it.
bool drawStoredRoute(PipeItem& pipe, const PortItem& startPort, const PortItem& endPort)
{
    // A key exists only when both ports do, so the two port pointers below need no null test.
    const std::optional<PipeKey> key = pipeLookupKey(pipe);
    if (!key)
        return false;
    const PortItem* output = pipe.output_port();
    const PortItem* input = pipe.input_port();
    const std::optional<std::vector<Point>> route =
        store().getIfValid(*key, nodeItemPos(output->node()), nodeItemPos(input->node()));
    if (!route || route->empty())
        return false;

    const bool portsShown = input->isShown() && output->isShown();
    const bool nodesShown = nodeOf(*input).isVisible() && nodeOf(*output).isVisible();
    const bool visible = portsShown && nodesShown;
    pipe.setVisible(visible);
    // A hidden pipe counts as handled. Returning false would let the framework's painter run on
    // it.
    if (!visible)
        return true;

    const Point start = portCenter(startPort);
    const Point finish = portCenter(endPort);
    QPainterPath path;
    path.moveTo(start.x, start.y);
    Point previous = start;
    // Runs over indices 1 to size - 2: of four points, 1 and 2. A route of two points has no inner
    // ones and becomes a straight line.
    for (std::size_t i = 1; i + 1 < route->size(); ++i) {
        const Point point = (*route)[i];
        // previous moves on only when a point is drawn, so small steps add up: after x = 0, a
        // point at 0.04 is skipped, but one at 0.08 is drawn because it is 0.08 from the last
        // drawn point.
        if (closeTo(previous, point, kRepeatTol))
            continue;
        path.lineTo(point.x, point.y);
        previous = point;
    }
    if (!closeTo(previous, finish, kRepeatTol))
        path.lineTo(finish.x, finish.y);
    pipe.setPath(path);
    pipe.draw_direction_pointer();
    return true;
}

void paint(PipeItem& pipe, PortItem* startPort, PortItem* endPort, std::optional<QPointF> cursorPos)
{
    const DrawPath& framework = frameworkPainter();
    if (cursorPos || !startPort || !endPort) {
        framework(pipe, startPort, endPort, cursorPos);
        return;
    }
    try {
        if (drawStoredRoute(pipe, *startPort, *endPort))
            return;
    } catch (const std::exception& error) {
        log::debug(std::string("orthogonal pipe paint failed; using default path\n") + error.what(), kLoggerName);
    }
    // Reached when there is no usable route and after an error. The call lies outside the try
    // block, so the framework's own exceptions go to the caller.
    framework(pipe, startPort, endPort, cursorPos);
}

} // namespace

std::optional<PipeKey> pipeLookupKey(const PipeItem& pipe)
{
    const PortItem* output = pipe.output_port();
    const PortItem* input = pipe.input_port();
    if (!output || !input)
        return std::nullopt;
    auto outputNode = nodeIdOf(*output);
    auto inputNode = nodeIdOf(*input);
    auto outputName = portNameOf(*output);
    auto inputName = portNameOf(*input);
    if (!outputNode || !inputNode || !outputName || !inputName)
        return std::nullopt;
    return pipeKey(std::move(*outputNode), std::move(*outputName), std::move(*inputNode), std::move(*inputName));
}

Point nodeItemPos(const nodegraph::AbstractNodeItem* nodeItem)
{
    if (!nodeItem)
        return {};
    const QPointF pos = nodeItem->xy_pos();
    return {pos.x(), pos.y()};
}

Point portCenter(const PortItem& port)
{
    const QPointF pos = port.scenePos();
    const QRectF rect = port.boundingRect();
    // A port at (10, 20) with a rectangle of 22 by 22 has its centre at (21, 31).
    return {pos.x() + 0.5 * rect.width(), pos.y() + 0.5 * rect.height()};
}

void patchWirePaths()
{
    auto& slot = PipeItem::hooks().drawPath;
    // A second replacement would hand back paint itself as the kept painter, and paint would then
    // call itself without end.
    if (slot.hasMark(kPatchedMark))
        return;
    frameworkPainter() = slot.replace(&paint);
    slot.setMark(kPatchedMark);
}

} // namespace plexora::wires
