// The far-out frame. With thousands of nodes in view, Qt's painting of a frame visits every node
// item and its child, works out each one's area on screen and records it, one cache miss after
// the other once the items lie scattered in memory (as they do after a few graphs have come and
// gone): more than the drawing itself. Far out, where the pipes are drawn with the background and
// every node in view draws its low-detail look with its details hidden, the view paints the frame
// itself, as Qt would: the background, then each node in the order Qt stacks them, with the
// transform, opacity, style option and painter state Qt gives it, and the foreground. It asks
// for the memory of the nodes a few places ahead of the one it draws, so the misses overlap.
// Anything else to draw (a live or slicing pipe, the modifier hint, a pipe or node drawn
// otherwise, one still in its full look, any item in the scene of a kind the frame does not
// paint) leaves the frame to Qt.
//
// Qt records where it painted each item only when it paints it, and would repaint the wrong
// place for an item moved or removed after a frame of this kind; the view has the scene report
// what to repaint as scene areas instead (see the NodeViewer constructor).

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cstdint>

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_scene.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"

namespace nodegraph {

namespace {

// How many nodes ahead of the one drawn each step of a node's prefetch runs.
constexpr qsizetype kPrefetchAhead = 4;
// Qt passes over an item at most this opaque as fully transparent.
constexpr double kTransparentOpacity = 0.001;

// A node Qt draws as this frame would: one in its low-detail look with its details hidden (or
// switching to it: it draws that look, and its details are hidden next), at the nodes' one
// depth, with nothing (cache, effect, clip, transform beyond a move) that Qt treats apart.
bool drawnAsFarOut(const NodeItem* node, double depth)
{
    const bool lowDetail = (node->proxyMode() && !node->proxySwitchPending() && !node->detailsItem()->isVisible())
                           || node->switchingToProxy();
    return lowDetail && node->zValue() == depth && node->cacheMode() == QGraphicsItem::NoCache && !node->graphicsEffect()
           && !(node->flags() & QGraphicsItem::ItemClipsToShape);
}

/// The scene's items as its index keeps them. Qt's "no order" (-1, which it uses itself) hands
/// out the index's list instead of sorting every item by stacking order.
QList<QGraphicsItem*> itemsUnsorted(const QGraphicsScene& scene)
{
    return scene.items(Qt::SortOrder(-1));
}

} // namespace

bool NodeViewer::sceneHoldsOnlyFarOutKinds()
{
    // Which items the scene holds, told apart without reading them (reading tens of thousands
    // of scattered items costs milliseconds): their number and addresses, in the index's order.
    const QList<QGraphicsItem*> items = itemsUnsorted(*m_scene);
    std::size_t fingerprint = 0;
    for (const QGraphicsItem* item : items)
        fingerprint = fingerprint * 1000003u + reinterpret_cast<std::uintptr_t>(item);
    const ItemsSeen seen{items.size(), fingerprint};
    if (seen == m_itemsChecked)
        return !m_foreignItems;
    m_itemsChecked = seen;
    // What the frame paints: the view's nodes, the pipes (with the background) and the view's
    // own items (hidden while it paints). Their children go with them.
    qsizetype nodes = 0;
    m_foreignItems = std::any_of(items.cbegin(), items.cend(), [this, &nodes](QGraphicsItem* item) {
        if (item->parentItem() || item == m_slicer || item == m_livePipe || item == m_cursorText
            || dynamic_cast<const PipeItem*>(item))
            return false;
        const bool node = dynamic_cast<const AbstractNodeItem*>(item) != nullptr;
        nodes += node ? 1 : 0;
        return !node;
    });
    // A node item put in the scene by other means than this view is not in the view's order.
    m_foreignItems = m_foreignItems || nodes != m_nodes.size();
    return !m_foreignItems;
}

void NodeViewer::stackNodeBefore(AbstractNodeItem* node, AbstractNodeItem* sibling)
{
    node->stackBefore(sibling);
    if (!m_nodes.contains(node) || !m_nodes.contains(sibling) || node->stackOrder() <= sibling->stackOrder())
        return;
    // As Qt does: the node takes the sibling's place, and those from there up to where the node
    // was move one up.
    std::vector<AbstractNodeItem*> order(m_nodes.cbegin(), m_nodes.cend());
    std::sort(order.begin(), order.end(),
              [](const AbstractNodeItem* a, const AbstractNodeItem* b) { return a->stackOrder() < b->stackOrder(); });
    const auto to = std::find(order.begin(), order.end(), sibling);
    const auto from = std::find(order.begin(), order.end(), node);
    std::rotate(to, from, std::next(from));
    m_lastStackOrder = 0;
    for (AbstractNodeItem* item : order)
        item->setStackOrder(++m_lastStackOrder);
    m_farOutOrderKept = false;
}

void NodeViewer::keepFarOutOrder()
{
    std::vector<AbstractNodeItem*> order(m_nodes.cbegin(), m_nodes.cend());
    std::stable_sort(order.begin(), order.end(),
                     [](const AbstractNodeItem* a, const AbstractNodeItem* b) { return a->stackOrder() < b->stackOrder(); });
    m_farOutOrder.clear();
    m_farOutOrder.reserve(order.size());
    m_farOutOrderComplete = true;
    for (AbstractNodeItem* item : order) {
        if (item->type() == NodeItem::Type)
            m_farOutOrder.push_back(static_cast<NodeItem*>(item));
        else
            m_farOutOrderComplete = false;
    }
    m_farOutOrderKept = true;
}

bool NodeViewer::paintFarOutFrame(QPaintEvent* event)
{
    m_lastFrameFarOut = false;
    if (!m_pipesBehind || m_nodes.isEmpty() || m_livePipe->isVisible() || m_slicer->isVisible()
        || m_cursorText->isVisible()) {
        return false;
    }
    if (!m_farOutOrderKept)
        keepFarOutOrder();
    if (!m_farOutOrderComplete || !sceneHoldsOnlyFarOutKinds())
        return false;

    // Set up as QGraphicsView::paintEvent does.
    const QRegion& exposed = event->region();
    const QRectF exposedScene = mapToScene(exposed.boundingRect()).boundingRect();
    const bool keepState = !(optimizationFlags() & DontSavePainterState);
    const int rectAdjust = (optimizationFlags() & DontAdjustForAntialiasing) ? 1 : 2;
    QPainter painter(viewport());
    painter.setRenderHints(painter.renderHints(), false);
    painter.setRenderHints(renderHints(), true);
    painter.setWorldTransform(viewportTransform());
    const QTransform view = painter.worldTransform();

    if (keepState)
        painter.save();
    drawBackground(&painter, exposedScene);
    if (keepState)
        painter.restore();
    if (!m_everyPipeBehind)
        return false;

    const double depth = m_farOutOrder.front()->zValue();
    const qsizetype count = static_cast<qsizetype>(m_farOutOrder.size());
    // The state Qt gives an item from the scene: the item with the focus (a node may pass it
    // on to a proxy) and the one grabbing the mouse.
    const QGraphicsItem* focus = m_scene->isActive() ? m_scene->focusItem() : nullptr;
    const QGraphicsItem* grabber = m_scene->mouseGrabberItem();
    QStyleOptionGraphicsItem option;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + 3 * kPrefetchAhead < count)
            m_farOutOrder[i + 3 * kPrefetchAhead]->prefetchForFrame(NodeItem::FramePrefetch::Item);
        if (i + 2 * kPrefetchAhead < count)
            m_farOutOrder[i + 2 * kPrefetchAhead]->prefetchForFrame(NodeItem::FramePrefetch::State);
        if (i + kPrefetchAhead < count)
            m_farOutOrder[i + kPrefetchAhead]->prefetchForFrame(NodeItem::FramePrefetch::Details);
        NodeItem* node = m_farOutOrder[i];
        if (!node->isVisible())
            continue;
        const double opacity = node->opacity();
        if (opacity <= kTransparentOpacity)
            continue;
        if (!drawnAsFarOut(node, depth))
            return false;
        const QTransform transform = node->sceneTransform() * view;
        const QRectF bounds = node->boundingRect();
        const QRect onScreen = transform.mapRect(bounds).toAlignedRect().adjusted(-rectAdjust, -rectAdjust,
                                                                                  rectAdjust, rectAdjust);
        if (!exposed.intersects(onScreen))
            continue;
        option.state = QStyle::State_None;
        if (node->isSelected())
            option.state |= QStyle::State_Selected;
        if (node->isEnabled())
            option.state |= QStyle::State_Enabled;
        if (focus && (focus == node || node->focusProxy()) && node->hasFocus())
            option.state |= QStyle::State_HasFocus;
        if (node->hovered())
            option.state |= QStyle::State_MouseOver;
        if (grabber == node)
            option.state |= QStyle::State_Sunken;
        option.rect = bounds.toRect();
        option.exposedRect = bounds;
        option.styleObject = node;
        painter.setWorldTransform(transform);
        if (keepState)
            painter.save();
        painter.setOpacity(opacity);
        node->paint(&painter, &option, viewport());
        if (keepState)
            painter.restore();
    }
    if (!keepState)
        painter.setOpacity(1.0);
    painter.setWorldTransform(view);
    drawForeground(&painter, exposedScene);
    m_lastFrameFarOut = true;
    return true;
}

} // namespace nodegraph
