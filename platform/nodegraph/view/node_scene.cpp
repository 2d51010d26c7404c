#include "nodegraph/view/node_scene.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QVarLengthArray>
#include <cmath>

#include "nodegraph/constants.hpp"
#include "nodegraph/view/abstract_node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/scene_palette.hpp"
#include "common/guard.hpp"

namespace nodegraph {

namespace {

// Below this many screen pixels between grid lines the grid turns into noise: skip it.
constexpr double kMinGridPixels = 8.0;

} // namespace

bool NodeScene::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange) {
        resolveScenePalette(*this);
        return true;
    }
    return QGraphicsScene::event(event);
}

NodeScene::NodeScene(QObject* parent)
    : QGraphicsScene(parent)
    , m_gridMode(ViewerEnum::GRID_DISPLAY_LINES)
    , m_backgroundColor(ViewerEnum::BACKGROUND_COLOR.toColor())
    , m_gridColor(ViewerEnum::GRID_COLOR.toColor())
{
    setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    setSceneRect(-kExtent, -kExtent, 2 * kExtent, 2 * kExtent);
    // Active from the start, and so for good: Qt activates and deactivates a scene whenever its
    // window gains or loses the focus (a file dialog opening and closing) by sorting every item
    // and sending the event to each one, seconds on a large graph. Nothing on the canvas looks
    // or acts differently with the window's activation (there are no panels, and the palette is
    // the same for active and inactive windows), so the scene counts one activation of its own,
    // made while it is empty: the window's activation then moves the count between one and two,
    // which Qt does without visiting the items.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(this, &activate);
}

NodeScene::~NodeScene()
{
    for (QGraphicsItem* item : items()) {
        if (!item->parentItem() && dynamic_cast<AbstractNodeItem*>(item)) {
            removeItem(item);
        }
    }
}

void NodeScene::set_grid_mode(int mode)
{
    m_gridMode = mode;
    update();
}

void NodeScene::set_background_color(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void NodeScene::set_grid_color(const QColor& color)
{
    m_gridColor = color;
    update();
}

NodeViewer* NodeScene::viewer() const
{
    const auto all = views();
    return all.isEmpty() ? nullptr : qobject_cast<NodeViewer*>(all.first());
}

void NodeScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, m_backgroundColor);
    const double scale = painter->worldTransform().m11();
    const double grid = ViewerEnum::GRID_SIZE;
    if (m_gridMode == ViewerEnum::GRID_DISPLAY_NONE || grid * scale < kMinGridPixels) {
        painter->restore();
        drawPipes(painter, rect);
        return;
    }
    const double left = std::floor(rect.left() / grid) * grid;
    const double top = std::floor(rect.top() / grid) * grid;
    if (m_gridMode == ViewerEnum::GRID_DISPLAY_DOTS) {
        QPen pen(m_gridColor.lighter(160), 2.0 / std::max(scale, 0.01));
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        QVarLengthArray<QPointF, 512> dots;
        for (double x = left; x <= rect.right(); x += grid) {
            for (double y = top; y <= rect.bottom(); y += grid) {
                dots.append(QPointF(x, y));
            }
        }
        painter->drawPoints(dots.data(), static_cast<int>(dots.size()));
    } else {
        QVarLengthArray<QLineF, 256> minorLines;
        QVarLengthArray<QLineF, 256> majorLines;
        const double majorStep = grid * 4.0;
        for (double x = left; x <= rect.right(); x += grid) {
            const bool isMajor = std::fmod(std::abs(x), majorStep) < 0.5;
            (isMajor ? majorLines : minorLines).append(QLineF(x, rect.top(), x, rect.bottom()));
        }
        for (double y = top; y <= rect.bottom(); y += grid) {
            const bool isMajor = std::fmod(std::abs(y), majorStep) < 0.5;
            (isMajor ? majorLines : minorLines).append(QLineF(rect.left(), y, rect.right(), y));
        }
        QPen pen(m_gridColor, 0);
        painter->setPen(pen);
        painter->drawLines(minorLines.data(), static_cast<int>(minorLines.size()));
        pen.setColor(m_gridColor.lighter(125));
        painter->setPen(pen);
        painter->drawLines(majorLines.data(), static_cast<int>(majorLines.size()));
    }
    painter->restore();
    drawPipes(painter, rect);
}

void NodeScene::drawPipes(QPainter* painter, const QRectF& rect)
{
    // Far out, the pipes are drawn here, right below the items (see NodeViewer::pipesDrawnBehind).
    if (NodeViewer* view = viewer()) {
        view->drawPipesBehind(painter, rect);
    }
}

void NodeScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    NodeViewer* view = viewer();
    if (!view) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    plexora::guarded("NodeScene::mousePressEvent",
                     [view, event] { view->sceneMousePressEvent(event); });
}

void NodeScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (NodeViewer* view = viewer()) {
        plexora::guarded("NodeScene::mouseMoveEvent",
                         [view, event] { view->updateLiveConnection(event->scenePos()); });
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void NodeScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (NodeViewer* view = viewer()) {
        plexora::guarded("NodeScene::mouseReleaseEvent",
                         [view, event] { view->sceneMouseReleaseEvent(event); });
    }
    QGraphicsScene::mouseReleaseEvent(event);
}

} // namespace nodegraph
