#include "nodegraph/view/pipe_item.hpp"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/progress_report.hpp"
#include "nodegraph/view/backdrop_node_item.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"

namespace nodegraph {

namespace {

const QColor kPipeColor(150, 156, 166);
const QColor kHighlightColor(232, 184, 60);
const QColor kHoverColor(200, 205, 215);
constexpr double kPipeWidth = 1.8;
constexpr double kArrowSize = 5.0;
constexpr double kHitWidth = 8.0;
// Below this level of detail a pipe is drawn without anti-aliasing, below the second without
// its direction arrow (both far under a pixel by then).
constexpr double kAntialiasLod = 0.25;
constexpr double kArrowLod = 0.4;

QPen pipePen(const QColor& color)
{
    QPen pen(color, kPipeWidth);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The pens of the normal look, made once: a frame with every pipe in view paints a thousand.
const QPen& normalPen()
{
    static const QPen pen = pipePen(kPipeColor);
    return pen;
}

const QPen& highlightPen()
{
    static const QPen pen = pipePen(kHighlightColor);
    return pen;
}

const QPen& hoverPen()
{
    static const QPen pen = pipePen(kHoverColor);
    return pen;
}

// Direction in which data leaves `port` along the flow axis: +1 for outputs, -1 for inputs.
double flowSign(const PortItem* port)
{
    return port && port->port_type() == PortTypeEnum::IN ? -1.0 : 1.0;
}

QPainterPath curvedPath(QPointF start, QPointF end, double sign, bool vertical)
{
    QPainterPath path(start);
    const double along = vertical ? end.y() - start.y() : end.x() - start.x();
    // Enough pull to leave the port cleanly, more when the pipe runs backwards.
    const double pull = std::max(std::abs(along) * 0.5, along * sign < 0 ? 120.0 : 40.0);
    const QPointF offset = vertical ? QPointF(0, pull * sign) : QPointF(pull * sign, 0);
    path.cubicTo(start + offset, end - offset, end);
    return path;
}

// The arrow keeps this far (along the pipe) from either end; the spots tried lie this far apart;
// node bodies count this much larger, so that the arrow stays clear of their ports too.
constexpr double kArrowEndClearance = 2.0 * kArrowSize;
constexpr double kArrowStep = kArrowSize;
constexpr double kArrowNodeClearance = 12.0;
constexpr double kMaxArrowSpots = 64.0;

/// The pipes whose arrow waits for its place (see draw_direction_pointer).
std::vector<PipeItem*>& pendingArrows()
{
    static std::vector<PipeItem*> pipes;
    return pipes;
}

/// Nested holds on pipe redraws, and the pipes whose redraw waits for the last one to end (see
/// PipeItem::holdRedraws).
int g_pipeRedrawHolds = 0;

std::vector<PipeItem*>& pendingRedraws()
{
    static std::vector<PipeItem*> pipes;
    return pipes;
}

/// The viewer showing `scene`, whose nodes' bodies the arrows keep off (none: no bodies).
const NodeViewer* viewerOf(const QGraphicsScene& scene)
{
    const QList<QGraphicsView*> views = scene.views();
    return views.isEmpty() ? nullptr : qobject_cast<const NodeViewer*>(views.first());
}

/// The body of `node` as the arrows keep off it, grown by the clearance they keep, in scene
/// coordinates; none for a node hidden or a backdrop.
std::optional<QRectF> arrowBody(const AbstractNodeItem& node)
{
    if (!node.isVisible() || node.type() == BackdropNodeItem::Type)
        return std::nullopt;
    const double grow = kArrowNodeClearance;
    return node.sceneBoundingRect().adjusted(-grow, -grow, grow, grow);
}

/// The bodies of the nodes shown by `viewer`. Read from the viewer's node list: searching the
/// scene would walk every port, label and widget as well.
QList<QRectF> nodeBodies(const NodeViewer& viewer)
{
    QList<QRectF> bodies;
    for (const AbstractNodeItem* node : viewer.all_nodes()) {
        if (const std::optional<QRectF> body = arrowBody(*node))
            bodies.append(*body);
    }
    return bodies;
}

/// Node bodies found by area. Each body is listed in the cells of a grid that it covers, so
/// placing the arrows of every pipe of a large graph reads the bodies near each pipe instead of
/// every body for every pipe.
class BodyGrid {
public:
    explicit BodyGrid(QList<QRectF> bodies)
        : m_bodies(std::move(bodies))
    {
        if (m_bodies.isEmpty())
            return;
        double widths = 0.0;
        double heights = 0.0;
        for (const QRectF& body : std::as_const(m_bodies)) {
            m_bounds |= body;
            widths += body.width();
            heights += body.height();
        }
        // Cells of about two bodies across, and not many more cells than bodies.
        const double count = static_cast<double>(m_bodies.size());
        m_cell = std::max({2.0 * widths / count, 2.0 * heights / count, 1.0});
        while ((m_bounds.width() / m_cell + 1.0) * (m_bounds.height() / m_cell + 1.0) > 4.0 * count + 16.0)
            m_cell *= 2.0;
        m_columns = static_cast<int>(m_bounds.width() / m_cell) + 1;
        m_cells.resize(static_cast<std::size_t>(m_columns) * (static_cast<std::size_t>(m_bounds.height() / m_cell) + 1));
        for (qsizetype i = 0; i < m_bodies.size(); ++i)
            forEachCell(m_bodies[i], [this, i](std::size_t cell) { m_cells[cell].push_back(i); });
    }

    /// The bodies that meet `area`, in the order given.
    QList<QRectF> meeting(const QRectF& area) const
    {
        std::vector<qsizetype> found;
        forEachCell(area, [this, &found](std::size_t cell) {
            found.insert(found.end(), m_cells[cell].begin(), m_cells[cell].end());
        });
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        QList<QRectF> bodies;
        for (const qsizetype i : found) {
            if (m_bodies[i].intersects(area))
                bodies.append(m_bodies[i]);
        }
        return bodies;
    }

private:
    /// Calls `fn` with the index of every cell `area` covers.
    template <typename Fn>
    void forEachCell(const QRectF& area, Fn fn) const
    {
        if (m_cells.empty() || !area.intersects(m_bounds.adjusted(-1.0, -1.0, 1.0, 1.0)))
            return;
        const int rows = static_cast<int>(m_cells.size()) / m_columns;
        const auto index = [this](double at, double origin, int count) {
            return std::clamp(static_cast<int>(std::floor((at - origin) / m_cell)), 0, count - 1);
        };
        const int left = index(area.left(), m_bounds.left(), m_columns);
        const int right = index(area.right(), m_bounds.left(), m_columns);
        const int top = index(area.top(), m_bounds.top(), rows);
        const int bottom = index(area.bottom(), m_bounds.top(), rows);
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column)
                fn(static_cast<std::size_t>(row * m_columns + column));
        }
    }

    QList<QRectF> m_bodies;
    QRectF m_bounds;
    double m_cell = 1.0;
    int m_columns = 1;
    std::vector<std::vector<qsizetype>> m_cells;
};

/// The bodies that meet an area of one scene. For a few pipes they are asked of the scene's tree
/// index, pipe by pipe, at a cost that follows what lies near each pipe rather than the size of
/// the graph; for many (a load, a paste), or where the scene lists its items instead (each
/// question would walk all of them), one grid of every body serves the whole batch. Both find
/// the same bodies.
class NearBodies {
public:
    /// For a batch of `pipes` pipes of `scene`.
    NearBodies(const QGraphicsScene& scene, qsizetype pipes)
    {
        const NodeViewer* viewer = viewerOf(scene);
        if (!viewer)
            return;
        if (scene.itemIndexMethod() == QGraphicsScene::BspTreeIndex
            && pipes * kNodesPerAskedPipe <= viewer->all_nodes().size())
            m_asked = &scene;
        else
            m_grid.emplace(nodeBodies(*viewer));
    }

    /// The bodies that meet `area`.
    QList<QRectF> meeting(const QRectF& area) const
    {
        if (m_grid)
            return m_grid->meeting(area);
        QList<QRectF> bodies;
        if (!m_asked)
            return bodies;
        // Asked a little wider than the clearance: the grown body decides, as in the grid.
        const double reach = kArrowNodeClearance + 1.0;
        const QList<QGraphicsItem*> items = m_asked->items(area.adjusted(-reach, -reach, reach, reach),
                                                           Qt::IntersectsItemBoundingRect, Qt::AscendingOrder);
        for (const QGraphicsItem* item : items) {
            if (item->parentItem() || item->type() == PipeItem::Type)
                continue;
            const auto* node = dynamic_cast<const AbstractNodeItem*>(item);
            const std::optional<QRectF> body = node ? arrowBody(*node) : std::nullopt;
            if (body && body->intersects(area))
                bodies.append(*body);
        }
        return bodies;
    }

private:
    /// Asking the index about one pipe costs about as much as putting a hundred nodes in the
    /// grid (a pipe in a graph of 20,000 mixed nodes); the grid is taken a little before that.
    static constexpr qsizetype kNodesPerAskedPipe = 64;

    const QGraphicsScene* m_asked = nullptr;
    std::optional<BodyGrid> m_grid;
};

/// Where along `path` (a length from its start) the direction arrow goes: the middle when no
/// node body is near it, else the middle of the longest stretch clear of nodes (of two as long,
/// the one nearer the middle); none when nodes cover the whole pipe. An arrow on or beside
/// another node would read as that node's input or output.
std::optional<double> arrowPlace(const QPainterPath& path, const NearBodies& nearBodies)
{
    const double length = path.length();
    const double middle = length / 2.0;
    const QRectF area = path.boundingRect().adjusted(-kArrowSize, -kArrowSize, kArrowSize, kArrowSize);
    const QList<QRectF> bodies = nearBodies.meeting(area);
    if (bodies.isEmpty())
        return middle;
    // The spots are looked up on the path flattened once (a lookup on the curve itself costs a
    // subdivision each), and there are at most kMaxArrowSpots of them however long the pipe.
    QPolygonF line;
    for (const QPolygonF& part : path.toSubpathPolygons())
        line += part;
    if (line.size() < 2)
        return middle;
    std::vector<double> run(static_cast<std::size_t>(line.size()), 0.0);
    for (qsizetype i = 1; i < line.size(); ++i)
        run[static_cast<std::size_t>(i)] = run[static_cast<std::size_t>(i - 1)] + QLineF(line[i - 1], line[i]).length();
    const double scale = length > 0.0 ? run.back() / length : 0.0;
    const auto pointAt = [&](double at) {
        const double along = at * scale;
        const auto next = std::upper_bound(run.begin(), run.end(), along);
        if (next == run.begin())
            return line.first();
        if (next == run.end())
            return line.last();
        const std::size_t i = static_cast<std::size_t>(next - run.begin());
        const double span = run[i] - run[i - 1];
        const double f = span > 0.0 ? (along - run[i - 1]) / span : 0.0;
        return line[static_cast<qsizetype>(i - 1)] + (line[static_cast<qsizetype>(i)] - line[static_cast<qsizetype>(i - 1)]) * f;
    };
    const auto clear = [&](double at) {
        const QPointF centre = pointAt(at);
        const QRectF arrow(centre - QPointF(kArrowSize, kArrowSize), QSizeF(2.0 * kArrowSize, 2.0 * kArrowSize));
        return std::none_of(bodies.begin(), bodies.end(), [&](const QRectF& body) { return body.intersects(arrow); });
    };
    if (clear(middle))
        return middle;
    const double step = std::max(kArrowStep, (length - 2.0 * kArrowEndClearance) / kMaxArrowSpots);
    std::optional<double> best;
    double bestLength = -1.0;
    const auto consider = [&](double runStart, double runEnd) {
        const double runLength = runEnd - runStart;
        const double centre = (runStart + runEnd) / 2.0;
        if (!best || runLength > bestLength
            || (runLength == bestLength && std::abs(centre - middle) < std::abs(*best - middle))) {
            bestLength = runLength;
            best = centre;
        }
    };
    constexpr double kNoRun = -1.0;
    double runStart = kNoRun;
    double previous = kNoRun;
    for (double at = kArrowEndClearance; at <= length - kArrowEndClearance; at += step) {
        if (clear(at)) {
            if (runStart == kNoRun)
                runStart = at;
        } else if (runStart != kNoRun) {
            consider(runStart, previous);
            runStart = kNoRun;
        }
        previous = at;
    }
    if (runStart != kNoRun)
        consider(runStart, previous);
    return best;
}

QPainterPath anglePath(QPointF start, QPointF end, bool vertical)
{
    QPainterPath path(start);
    if (vertical) {
        const double midY = (start.y() + end.y()) / 2.0;
        path.lineTo(start.x(), midY);
        path.lineTo(end.x(), midY);
    } else {
        const double midX = (start.x() + end.x()) / 2.0;
        path.lineTo(midX, start.y());
        path.lineTo(midX, end.y());
    }
    path.lineTo(end);
    return path;
}

} // namespace

PipeItem::Hooks& PipeItem::hooks()
{
    static Hooks instance{
        HookSlot<void(PipeItem&, PortItem*, PortItem*, std::optional<QPointF>)>(
            &PipeItem::defaultDrawPath)};
    return instance;
}

PipeItem::PipeItem(PortItem* input, PortItem* output)
{
    setZValue(kZValue);
    setAcceptHoverEvents(true);
    setFlag(ItemIsSelectable, true);
    set_input_port(input);
    set_output_port(output);
}

PipeItem::~PipeItem()
{
    if (m_behind) {
        repaintBehind();
        m_behind->pipeRemoved();
    }
    if (m_redrawPending) {
        std::vector<PipeItem*>& pending = pendingRedraws();
        pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    }
    if (m_arrowPending) {
        std::vector<PipeItem*>& pending = pendingArrows();
        pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    }
    if (m_input) {
        m_input->detachPipe(this);
    }
    if (m_output) {
        m_output->detachPipe(this);
    }
}

void PipeItem::set_input_port(PortItem* port)
{
    if (m_input) {
        m_input->detachPipe(this);
    }
    m_input = port;
    if (port) {
        port->attachPipe(this);
    }
}

void PipeItem::set_output_port(PortItem* port)
{
    if (m_output) {
        m_output->detachPipe(this);
    }
    m_output = port;
    if (port) {
        port->attachPipe(this);
    }
}

void PipeItem::setPath(const QPainterPath& path)
{
    // The old area is asked for before the path changes, which may measure the old shape: the
    // shape is dropped only once the new path is in, or the pipe would keep the old one (its
    // bounds, hover and hit area with it).
    repaintBehind();
    QGraphicsPathItem::setPath(path);
    m_shapeValid = false;
    m_shape = QPainterPath();
    repaintBehind();
}

void PipeItem::setDrawnBehind(NodeViewer* viewer)
{
    if (m_behind == viewer)
        return;
    m_behind = viewer;
    setFlag(ItemHasNoContents, viewer != nullptr);
    repaintBehind();
}

void PipeItem::refresh()
{
    update();
    repaintBehind();
}

void PipeItem::repaintBehind()
{
    if (m_behind)
        m_behind->pipeChanged();
    if (m_behind && scene())
        scene()->update(boundingRect());
}

void PipeItem::draw_path(PortItem* startPort, PortItem* endPort, std::optional<QPointF> cursorPos)
{
    if (g_pipeRedrawHolds > 0 && !cursorPos && startPort && startPort == m_output && endPort == m_input) {
        if (!m_redrawPending) {
            m_redrawPending = true;
            pendingRedraws().push_back(this);
        }
        return;
    }
    hooks().drawPath(*this, startPort, endPort, cursorPos);
}

void PipeItem::redraw()
{
    draw_path(m_output, m_input);
}

void PipeItem::holdRedraws(bool hold)
{
    if (hold) {
        ++g_pipeRedrawHolds;
        return;
    }
    if (g_pipeRedrawHolds == 0 || --g_pipeRedrawHolds > 0)
        return;
    // Taken from the list one at a time: a pipe deleted meanwhile takes itself off it.
    std::vector<PipeItem*>& pending = pendingRedraws();
    while (!pending.empty()) {
        PipeItem* pipe = pending.back();
        pending.pop_back();
        pipe->m_redrawPending = false;
        pipe->redraw();
        progress::report();
    }
}

void PipeItem::defaultDrawPath(PipeItem& pipe, PortItem* startPort, PortItem* endPort,
                               std::optional<QPointF> cursorPos)
{
    if (!startPort || (!endPort && !cursorPos)) {
        return;
    }
    if (endPort && !cursorPos) {
        const bool shown = startPort->isShown() && endPort->isShown();
        pipe.setVisible(shown);
        if (!shown) {
            return;
        }
    }
    const QPointF start = startPort->sceneCenter();
    const QPointF end = cursorPos ? *cursorPos : endPort->sceneCenter();
    const bool vertical = pipe.m_direction == LayoutDirectionEnum::VERTICAL;

    QPainterPath path;
    switch (pipe.m_layout) {
    case PipeLayoutEnum::STRAIGHT:
        path.moveTo(start);
        path.lineTo(end);
        break;
    case PipeLayoutEnum::ANGLE:
        path = anglePath(start, end, vertical);
        break;
    default:
        path = curvedPath(start, end, flowSign(startPort), vertical);
        break;
    }
    pipe.setPath(path);
    pipe.draw_direction_pointer();
}

void PipeItem::draw_direction_pointer()
{
    const QPainterPath current = path();
    setArrowAt(current.length() / 2.0);
    // Whether nodes cover the middle is asked once per turn of the event loop, however often the
    // path changed meanwhile: a load or a drag redraws a pipe many times, and each question
    // searches the scene (once a load has ended: it paints meanwhile).
    if (m_arrow.isEmpty() || !scene() || !QCoreApplication::instance() || m_arrowPending)
        return;
    m_arrowPending = true;
    // During long work (a load, a paste), as its last part.
    if (pendingArrows().empty() && GraphWork::active())
        GraphWork::beforeEnd(nullptr, &PipeItem::placePendingArrows);
    else if (pendingArrows().empty())
        GraphWork::soon(nullptr, &PipeItem::placePendingArrows);
    pendingArrows().push_back(this);
}

void PipeItem::placePendingArrows()
{
    // The node bodies are found once per scene for the whole batch, in the way its size calls
    // for (see NearBodies). The pipes are taken from the list one at a time: a pipe deleted
    // meanwhile (the batch reports progress) takes itself off it.
    std::vector<PipeItem*>& pending = pendingArrows();
    const qsizetype batch = static_cast<qsizetype>(pending.size());
    const QGraphicsScene* bodiesOf = nullptr;
    std::optional<NearBodies> bodies;
    while (!pending.empty()) {
        PipeItem* pipe = pending.back();
        pending.pop_back();
        pipe->m_arrowPending = false;
        const QGraphicsScene* owner = pipe->scene();
        if (pipe->m_arrow.isEmpty() || !owner)
            continue;
        if (owner != bodiesOf) {
            bodies.emplace(*owner, batch);
            bodiesOf = owner;
        }
        pipe->setArrowAt(arrowPlace(pipe->path(), *bodies));
        progress::report();
    }
}

void PipeItem::setArrowAt(std::optional<double> place)
{
    // The arrow is part of the bounds.
    repaintBehind();
    prepareGeometryChange();
    m_arrow.clear();
    m_arrowBounds = QRectF();
    const QPainterPath current = path();
    if (!m_input || !m_output || !place || current.length() < kArrowSize * 6) {
        refresh();
        return;
    }
    const double at = current.percentAtLength(*place);
    const QPointF centre = current.pointAtPercent(at);
    // The path runs from output to input unless a custom painter drew it the other way. Its
    // first point is read as such: a lookup by percentage measures the whole path twice.
    const QPointF start = current.elementAt(0);
    const bool forward =
        QLineF(start, m_output->sceneCenter()).length() <= QLineF(start, m_input->sceneCenter()).length();
    double angle = qDegreesToRadians(-current.angleAtPercent(at));
    if (!forward) {
        angle += M_PI;
    }
    const QPointF tip(std::cos(angle), std::sin(angle));
    const QPointF side(-tip.y(), tip.x());
    m_arrow << centre + tip * kArrowSize << centre - tip * kArrowSize + side * kArrowSize
            << centre - tip * kArrowSize - side * kArrowSize;
    m_arrowBounds = m_arrow.boundingRect();
    refresh();
}

QRectF PipeItem::boundingRect() const
{
    return QGraphicsPathItem::boundingRect().united(m_arrowBounds).adjusted(-3, -3, 3, 3);
}

QPainterPath PipeItem::shape() const
{
    if (!m_shapeValid) {
        QPainterPathStroker stroker;
        stroker.setWidth(kHitWidth);
        m_shape = stroker.createStroke(path());
        m_shapeValid = true;
    }
    return m_shape;
}

const QPen& PipeItem::activePen() const
{
    if (m_styledPen) {
        return *m_styledPen;
    }
    if (isSelected() || m_highlighted) {
        return highlightPen();
    }
    return m_hovered ? hoverPen() : normalPen();
}

QPen PipeItem::currentPen() const
{
    return activePen();
}

void PipeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintLook(painter, path(), activePen(), m_arrow);
}

void PipeItem::paintLook(QPainter* painter, const QPainterPath& path, const QPen& pen, const QPolygonF& arrow)
{
    const double lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    painter->setRenderHint(QPainter::Antialiasing, lod > kAntialiasLod);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen);
    painter->drawPath(path);
    if (!arrow.isEmpty() && lod > kArrowLod) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(pen.color());
        painter->drawPolygon(arrow);
    }
}

PipeLook PipeItem::look() const
{
    return {path(), activePen(), m_arrow, boundingRect(), opacity(), isVisible() && opacity() > 0.0};
}

void PipeItem::set_pipe_layout(int layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    redraw();
}

void PipeItem::set_layout_direction(int direction)
{
    if (m_direction == direction)
        return;
    m_direction = direction;
    redraw();
}

void PipeItem::set_pipe_styling(const QColor& color, double width, int style)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setStyle(style == 1 ? Qt::DashLine : style == 2 ? Qt::DotLine : Qt::SolidLine);
    m_styledPen = pen;
    refresh();
}

void PipeItem::reset()
{
    m_styledPen.reset();
    m_highlighted = false;
    refresh();
}

void PipeItem::set_highlighted(bool highlighted)
{
    if (m_highlighted != highlighted) {
        m_highlighted = highlighted;
        refresh();
    }
}

PortItem* PipeItem::port_from_pos(const QPointF& scenePos, bool reverse) const
{
    if (!m_input || !m_output) {
        return m_input ? m_input : m_output;
    }
    const double toInput = QLineF(scenePos, m_input->sceneCenter()).length();
    const double toOutput = QLineF(scenePos, m_output->sceneCenter()).length();
    PortItem* nearest = toInput <= toOutput ? m_input : m_output;
    PortItem* far = nearest == m_input ? m_output : m_input;
    return reverse ? far : nearest;
}

void PipeItem::delete_()
{
    set_input_port(nullptr);
    set_output_port(nullptr);
    if (QGraphicsScene* owner = scene()) {
        owner->removeItem(this);
    }
    delete this;
}

void PipeItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = true;
    refresh();
    QGraphicsPathItem::hoverEnterEvent(event);
}

void PipeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = false;
    refresh();
    QGraphicsPathItem::hoverLeaveEvent(event);
}

QVariant PipeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    static quint64 entered = 0;
    switch (change) {
    case ItemSelectedHasChanged:
        refresh();
        break;
    case ItemVisibleHasChanged:
    case ItemOpacityHasChanged:
        repaintBehind();
        break;
    case ItemSceneChange:
        // Leaving its scene: drawn by itself again, its area repainted without it.
        if (m_behind) {
            repaintBehind();
            m_behind->pipeRemoved();
            m_behind = nullptr;
            setFlag(ItemHasNoContents, false);
        }
        break;
    case ItemSceneHasChanged:
        if (value.value<QGraphicsScene*>())
            m_sceneOrder = ++entered;
        break;
    default:
        break;
    }
    return QGraphicsPathItem::itemChange(change, value);
}

LivePipeItem::LivePipeItem()
{
    setZValue(5);
    setFlag(ItemIsSelectable, false);
    setAcceptHoverEvents(false);
    set_pipe_styling(QColor(232, 184, 60, 230), 2.0, 0);
    setVisible(false);
}

SlicerPipeItem::SlicerPipeItem()
{
    setZValue(6);
    setVisible(false);
}

void SlicerPipeItem::draw_path(const QPointF& p1, const QPointF& p2)
{
    QPainterPath line(p1);
    line.lineTo(p2);
    setPath(line);
}

void SlicerPipeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(230, 80, 70), 1.6, Qt::DashLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPath(path());
    const QPainterPath& line = path();
    if (line.elementCount() > 1) {
        painter->setBrush(QColor(230, 80, 70));
        painter->setPen(Qt::NoPen);
        const double radius = 3.0 / std::max(0.1, painter->worldTransform().m11());
        painter->drawEllipse(line.pointAtPercent(0.0), radius, radius);
        painter->drawEllipse(line.pointAtPercent(1.0), radius, radius);
    }
}

} // namespace nodegraph
