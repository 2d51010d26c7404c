#include "nodegraph/view/node_viewer.hpp"

#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "nodegraph/constants.hpp"
#include "nodegraph/dialogs.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/progress_report.hpp"
#include "nodegraph/view/abstract_node_item.hpp"
#include "nodegraph/view/backdrop_node_item.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_scene.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "common/guard.hpp"

namespace nodegraph {

namespace {

// The modifier hint's text on a dark and on a light canvas.
const QColor kHintOnDark(235, 235, 235, 200);
const QColor kHintOnLight(30, 30, 30, 210);

// The scene's item index. A BSP tree finds the items of a small area quickly, but a frame that
// shows most of a large graph pays for walking the tree over every item in view (each port,
// label and widget included) before drawing anything; a plain list costs nothing there. The view
// uses the list while at least kListIndexShare of the nodes are in view and the tree again once
// at most kTreeIndexShare are; the gap keeps a view near one limit from rebuilding the tree at
// every step. Graphs under kIndexMinNodes nodes keep whichever index they have.
constexpr qsizetype kIndexMinNodes = 200;
constexpr double kListIndexShare = 0.6;
constexpr double kTreeIndexShare = 0.3;
constexpr qsizetype kIndexSample = 100;
// The tree's depth. Qt picks it once, for the items the scene holds when it first indexes them
// (the three of an empty canvas), and keeps it: 32 leaves however large the graph, so that a
// query of a small area walks most items. The view picks it by Qt's own rule (leaves about as
// many as items), from the count of nodes at kItemsPerNode items each, and again once that count
// has doubled or halved (a new depth indexes every item anew).
constexpr qsizetype kItemsPerNode = 16;
constexpr int kMinTreeDepth = 5;
constexpr int kMaxTreeDepth = 20;
// A zoom step further out than this share of the scale the nodes' drawing modes were last
// checked at checks them again.
constexpr double kModesRecheckShare = 0.999;
// At this scale and below, the pipes are drawn with the background. Each pipe an item of its own
// costs the scene a visit, its bounds on screen, a style option and a transform for every pipe
// in view at every frame, a third of a frame with thousands of them in view; drawn together,
// each is just drawn. The pipes stay items (hover, selection and the search under the mouse are
// theirs) with no contents of their own, and ask for the repaint of their area when they change
// (PipeItem::repaintBehind). Drawn in the order Qt stacks them, right after the background and
// below every node, they look as they did, which holds while no backdrop lies between the
// background and the pipes.
constexpr double kPipesBehindScale = 0.25;

/// Calls `fn` on each of `nodes` that is a node drawn in its full look now; by place, as the
/// progress reports `fn` makes may run what changes the list.
template <typename Fn>
void forEachNodeInFullLook(const QList<AbstractNodeItem*>& nodes, Fn fn)
{
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        AbstractNodeItem* item = nodes.at(i);
        if (item->type() == NodeItem::Type && !static_cast<NodeItem*>(item)->proxyMode()) {
            fn(*static_cast<NodeItem*>(item));
        }
    }
}

void forEachPipe(const QList<AbstractNodeItem*>& nodes, const std::function<void(PipeItem*)>& fn)
{
    // Every pipe is attached to exactly one output port: walking outputs visits each once.
    for (AbstractNodeItem* node : nodes) {
        if (auto* item = dynamic_cast<NodeItem*>(node)) {
            for (PortItem* port : item->outputs()) {
                for (PipeItem* pipe : port->connected_pipes()) {
                    fn(pipe);
                }
            }
        }
    }
}

} // namespace

NodeViewer::Hooks& NodeViewer::hooks()
{
    static Hooks instance{
        decltype(Hooks::mousePressEvent)(&NodeViewer::defaultMousePressEvent),
        decltype(Hooks::mouseMoveEvent)(&NodeViewer::defaultMouseMoveEvent),
        decltype(Hooks::mouseReleaseEvent)(&NodeViewer::defaultMouseReleaseEvent),
        decltype(Hooks::sceneMousePressEvent)(&NodeViewer::defaultSceneMousePressEvent),
        decltype(Hooks::sceneMouseReleaseEvent)(&NodeViewer::defaultSceneMouseReleaseEvent),
        decltype(Hooks::keyPressEvent)(&NodeViewer::defaultKeyPressEvent),
        decltype(Hooks::resizeEvent)(&NodeViewer::defaultResizeEvent),
        decltype(Hooks::useOpenGL)(&NodeViewer::defaultUseOpenGL),
        decltype(Hooks::focusOutEvent)(&NodeViewer::defaultFocusOutEvent),
    };
    return instance;
}

NodeViewer::NodeViewer(QWidget* parent)
    : QGraphicsView(parent)
    , m_scene(new NodeScene(this))
    , m_rubberBand(new ViewerRubberBand(QRubberBand::Rectangle, this))
    , m_slicer(new SlicerPipeItem())
    , m_livePipe(new LivePipeItem())
    , m_cursorText(new QGraphicsTextItem())
    , m_focusOutHook([](NodeViewer& viewer, QFocusEvent* event) {
        NodeViewer::hooks().focusOutEvent(viewer, event);
    })
    , m_pipeStyle(PipeLayoutEnum::CURVED)
    , m_layoutDirection(LayoutDirectionEnum::HORIZONTAL)
{
    setScene(m_scene);
    setSceneRect(m_scene->sceneRect());
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::TextAntialiasing, true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    setDragMode(QGraphicsView::NoDrag);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    markViewportOpaque(viewport());
    m_rubberBand->hide();

    m_cursorText->setDefaultTextColor(kHintOnDark);
    m_cursorText->setZValue(10);
    m_cursorText->setVisible(false);
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{m_slicer, m_livePipe, m_cursorText}) {
        m_scene->addItem(item);
    }
    // Items report what to repaint as scene areas, as Qt did before it kept, for each item, the
    // area it last painted it at: far out, the view paints frames itself (paintFarOutFrame),
    // and Qt's record would be stale there (a moved or removed node would leave its old place
    // unpainted). Listening to the scene's changes is what has Qt report that way.
    connect(m_scene, &QGraphicsScene::changed, this, [] {});
    connect(m_scene, &QGraphicsScene::selectionChanged, this,
            [this] { plexora::guarded("NodeViewer::selectionChanged", [this] { onSceneSelectionChanged(); }); });
    centerOn(0.0, 0.0);
}

void NodeViewer::setupViewport(QWidget* widget)
{
    QGraphicsView::setupViewport(widget);
    markViewportOpaque(widget);
}

void NodeViewer::markViewportOpaque(QWidget* widget)
{
    // The scene's background covers every pixel the view paints: the viewport's own background
    // (a second fill of the whole canvas per frame) is left out.
    if (widget) {
        widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
}

NodeViewer::~NodeViewer()
{
    // The live pipe must not outlive the scene's items it points at.
    end_live_connection();
    for (AbstractNodeItem* item : m_nodes) {
        m_scene->removeItem(item);
    }
    m_nodes.clear();
}

// --- nodes ----------------------------------------------------------------------------------

void NodeViewer::add_node(AbstractNodeItem* item, const QPointF& pos)
{
    // A node of this view is in its scene: only such a one is looked for among the nodes (a
    // load adds thousands, each a search of the list otherwise).
    if (!item || (item->scene() == m_scene && m_nodes.contains(item))) {
        return;
    }
    item->setPos(pos);
    m_scene->addItem(item);
    keepInScene(item->sceneBoundingRect());
    m_nodes.append(item);
    // Qt stacks an item added on top of those of its depth.
    item->setStackOrder(++m_lastStackOrder);
    m_farOutOrderKept = false;
    forgetDrawingModes();
    if (GraphWork::active()) {
        chooseDrawingModesAsWorkEnds();
    }
    if (item->type() == BackdropNodeItem::Type && ++m_backdrops == 1 && m_pipesBehind) {
        drawPipesBehind(false);
    }
    if (auto* node = dynamic_cast<NodeItem*>(item)) {
        if (node->layout_direction() != m_layoutDirection) {
            node->set_layout_direction(m_layoutDirection);
        }
    }
}

void NodeViewer::keepInScene(const QRectF& area)
{
    QRectF scene = m_scene->sceneRect();
    if (scene.contains(area) || !std::isfinite(area.left()) || !std::isfinite(area.top())
        || !std::isfinite(area.right()) || !std::isfinite(area.bottom())) {
        return;
    }
    while (!scene.contains(area)) {
        scene.adjust(-scene.width() / 2.0, -scene.height() / 2.0, scene.width() / 2.0, scene.height() / 2.0);
    }
    m_scene->setSceneRect(scene);
    setSceneRect(scene);
}

void NodeViewer::remove_node(AbstractNodeItem* item)
{
    // Looked for from the back: many nodes leave last first (a selection, a whole graph).
    const qsizetype index = item ? m_nodes.lastIndexOf(item) : -1;
    if (index < 0) {
        return;
    }
    m_nodes.removeAt(index);
    m_farOutOrderKept = false;
    if (item->type() == BackdropNodeItem::Type) {
        --m_backdrops;
    }
    if (startPort && startPort->node() == item) {
        end_live_connection();
    }
    nodePositions.erase(std::remove_if(nodePositions.begin(), nodePositions.end(),
                                       [item](const NodePosition& entry) { return entry.first == item; }),
                        nodePositions.end());
    prevSelectionNodes.removeAll(item);
    if (auto* node = dynamic_cast<NodeItem*>(item)) {
        for (const QList<PortItem*>* ports : {&node->inputs(), &node->outputs()}) {
            for (PortItem* port : *ports) {
                const QList<PipeItem*> pipes = port->connected_pipes();
                for (PipeItem* pipe : pipes) {
                    prevSelectionPipes.removeAll(pipe);
                    pipe->delete_();
                }
            }
        }
    }
    const bool wasSelected = item->isSelected();
    m_scene->removeItem(item);
    if (wasSelected) {
        onSceneSelectionChanged();
    }
}

QList<AbstractNodeItem*> NodeViewer::selected_nodes() const
{
    QList<AbstractNodeItem*> nodes;
    for (AbstractNodeItem* item : m_nodes) {
        if (item->isSelected()) {
            nodes.append(item);
        }
    }
    return nodes;
}

QList<PipeItem*> NodeViewer::selected_pipes() const
{
    QList<PipeItem*> pipes;
    forEachPipe(m_nodes, [&pipes](PipeItem* pipe) {
        if (pipe->isSelected()) {
            pipes.append(pipe);
        }
    });
    return pipes;
}

std::pair<QList<AbstractNodeItem*>, QList<PipeItem*>> NodeViewer::selected_items() const
{
    return {selected_nodes(), selected_pipes()};
}

void NodeViewer::clear_selection()
{
    m_scene->clearSelection();
}

void NodeViewer::select_all()
{
    ++m_selectionBatch;
    for (AbstractNodeItem* item : m_nodes) {
        item->setSelected(true);
    }
    --m_selectionBatch;
    onSceneSelectionChanged();
}

void NodeViewer::invert_selection()
{
    ++m_selectionBatch;
    const QList<AbstractNodeItem*> nodes = m_nodes;
    for (AbstractNodeItem* item : nodes) {
        item->setSelected(!item->isSelected());
    }
    --m_selectionBatch;
    onSceneSelectionChanged();
}

void NodeViewer::setSelectedSilently(AbstractNodeItem* item, bool selected)
{
    if (item->isSelected() == selected) {
        return;
    }
    ++m_silentSelection;
    item->setSelected(selected);
    --m_silentSelection;
    if (selected)
        m_lastSelection.append(item->id());
    else
        m_lastSelection.remove(item->id());
}

QList<QGraphicsItem*> NodeViewer::itemsNear(const QPointF& scenePos, int kinds, double width,
                                             double height) const
{
    const QRectF area(scenePos.x() - width / 2.0, scenePos.y() - height / 2.0, width, height);
    QList<QGraphicsItem*> found;
    for (QGraphicsItem* item :
         m_scene->items(area, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        if (item == m_livePipe || item == m_slicer || item == m_cursorText || !item->isVisible()) {
            continue;
        }
        const bool isNode = dynamic_cast<AbstractNodeItem*>(item) != nullptr;
        const bool isPort = item->type() == PortItem::Type;
        const bool isPipe = item->type() == PipeItem::Type;
        if ((isNode && (kinds & NodeKind)) || (isPort && (kinds & PortKind))
            || (isPipe && (kinds & PipeKind)) || kinds == AnyKind) {
            found.append(item);
        }
    }
    return found;
}

QPointF NodeViewer::freePosition() const
{
    QPointF pos = mapToScene(viewport()->rect().center()) - QPointF(NodeEnum::WIDTH / 2.0, 40.0);
    if (!m_nodes.isEmpty()) {
        const AbstractNodeItem* last = m_nodes.last();
        if (QLineF(pos, last->pos()).length() < 40.0) {
            pos = last->pos() + QPointF(30.0, 30.0);
        }
    }
    return pos;
}

void NodeViewer::recordNodePosition(AbstractNodeItem* item, const QPointF& pos)
{
    for (auto& entry : nodePositions) {
        if (entry.first == item) {
            entry.second = pos;
            return;
        }
    }
    nodePositions.append(NodePosition(item, pos));
}

void NodeViewer::onSceneSelectionChanged()
{
    if (m_silentSelection > 0 || m_selectionBatch > 0) {
        return;
    }
    QStringList selected;
    QSet<QString> selectedSet;
    for (AbstractNodeItem* item : m_nodes) {
        if (item->isSelected() && item->scene() == m_scene) {
            selected.append(item->id());
            selectedSet.insert(item->id());
        }
    }
    QStringList added;
    for (const QString& id : selected) {
        if (!m_lastSelection.contains(id)) {
            added.append(id);
        }
    }
    if (added.isEmpty() && selectedSet.size() == m_lastSelection.size()) {
        return;
    }
    QStringList deselected;
    for (const QString& id : m_lastSelection.list()) {
        if (!selectedSet.contains(id)) {
            deselected.append(id);
        }
    }
    m_lastSelection.assign(selected);
    Q_EMIT node_selection_changed(added, deselected);
}

// --- zoom and pan ---------------------------------------------------------------------------

double NodeViewer::get_zoom() const
{
    return transform().m11() - 1.0;
}

void NodeViewer::scrollByPixels(const QPointF& delta)
{
    // Scroll bars move in whole pixels; carry the rest so slow drags do not drift.
    const QPointF wanted = delta + m_scrollCarry;
    const QPoint whole = wanted.toPoint();
    m_scrollCarry = wanted - QPointF(whole);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + whole.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + whole.y());
}

void NodeViewer::applyScale(double scale, const QPointF& anchorScene, const QPoint& anchorView)
{
    scale = std::clamp(scale, 1.0 + ZOOM_MIN, 1.0 + ZOOM_MAX);
    setTransform(QTransform::fromScale(scale, scale));
    // Keep the anchor's scene point under the same view pixel.
    scrollByPixels(viewportTransform().map(anchorScene) - QPointF(anchorView));
}

void NodeViewer::set_zoom(double zoom)
{
    const QPoint centre = viewport()->rect().center();
    applyScale(1.0 + zoom, mapToScene(centre), centre);
}

void NodeViewer::reset_zoom()
{
    set_zoom(0.0);
}

void NodeViewer::setViewerZoom(double step, double sensitivity, std::optional<QPoint> pos)
{
    const double amount = sensitivity > 0.0 ? step * sensitivity * 10.0 : step;
    const double factor = amount >= 0.0 ? 1.0 + amount : 1.0 / (1.0 - amount);
    const QPoint anchor = pos ? *pos : viewport()->rect().center();
    applyScale(transform().m11() * factor, mapToScene(anchor), anchor);
}

void NodeViewer::setViewerPan(double dx, double dy)
{
    const double scale = transform().m11();
    scrollByPixels(QPointF(dx * scale, dy * scale));
}

QRectF NodeViewer::sceneRange() const
{
    return mapToScene(viewport()->rect()).boundingRect();
}

void NodeViewer::updateScene()
{
    if (m_sceneRange.isEmpty()) {
        return;
    }
    fitInView(m_sceneRange, Qt::KeepAspectRatio);
    const double scale = std::clamp(transform().m11(), 1.0 + ZOOM_MIN, 1.0 + ZOOM_MAX);
    setTransform(QTransform::fromScale(scale, scale));
    centerOn(m_sceneRange.center());
}

void NodeViewer::fit_to_selection()
{
    QList<AbstractNodeItem*> nodes = selected_nodes();
    if (nodes.isEmpty()) {
        nodes = m_nodes;
    }
    if (nodes.isEmpty()) {
        return;
    }
    QRectF bounds;
    for (AbstractNodeItem* item : nodes) {
        bounds = bounds.united(item->sceneBoundingRect());
    }
    m_sceneRange = bounds.adjusted(-40.0, -40.0, 40.0, 40.0);
    updateScene();
}

// --- look -----------------------------------------------------------------------------------

void NodeViewer::set_grid_mode(int mode)
{
    m_scene->set_grid_mode(mode);
}

void NodeViewer::set_background_color(int r, int g, int b)
{
    m_scene->set_background_color(QColor(r, g, b));
    // The modifier hint stays readable on a light canvas as on a dark one.
    m_cursorText->setDefaultTextColor(qGray(r, g, b) > 128 ? kHintOnLight : kHintOnDark);
}

void NodeViewer::set_grid_color(int r, int g, int b)
{
    m_scene->set_grid_color(QColor(r, g, b));
}

void NodeViewer::set_pipe_style(int style)
{
    m_pipeStyle = style;
    forEachPipe(m_nodes, [style](PipeItem* pipe) { pipe->set_pipe_layout(style); });
    m_livePipe->set_pipe_layout(style);
}

void NodeViewer::set_layout_direction(int direction)
{
    m_layoutDirection = direction;
    for (AbstractNodeItem* item : m_nodes) {
        if (auto* node = dynamic_cast<NodeItem*>(item)) {
            node->set_layout_direction(direction);
        }
    }
    forEachPipe(m_nodes, [direction](PipeItem* pipe) { pipe->set_layout_direction(direction); });
    m_livePipe->set_layout_direction(direction);
}

void NodeViewer::use_OpenGL()
{
    hooks().useOpenGL(*this);
}

void NodeViewer::message_dialog(const QString& text, const QString& title)
{
    dialogs().message(this, text, title);
}

bool NodeViewer::question_dialog(const QString& text, const QString& title)
{
    return dialogs().question(this, text, title);
}

// --- event plumbing: every handler runs through its hook, guarded ----------------------------

void NodeViewer::mousePressEvent(QMouseEvent* event)
{
    plexora::guarded("NodeViewer::mousePressEvent", [this, event] { hooks().mousePressEvent(*this, event); });
}

void NodeViewer::mouseMoveEvent(QMouseEvent* event)
{
    plexora::guarded("NodeViewer::mouseMoveEvent", [this, event] { hooks().mouseMoveEvent(*this, event); });
}

void NodeViewer::mouseReleaseEvent(QMouseEvent* event)
{
    plexora::guarded("NodeViewer::mouseReleaseEvent", [this, event] {
        hooks().mouseReleaseEvent(*this, event);
        if (event->button() == Qt::LeftButton && !m_doubleClickedNode.isEmpty())
            Q_EMIT node_double_clicked(std::exchange(m_doubleClickedNode, QString()));
    });
}

void NodeViewer::sceneMousePressEvent(QGraphicsSceneMouseEvent* event)
{
    hooks().sceneMousePressEvent(*this, event);
}

void NodeViewer::sceneMouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    hooks().sceneMouseReleaseEvent(*this, event);
}

void NodeViewer::keyPressEvent(QKeyEvent* event)
{
    plexora::guarded("NodeViewer::keyPressEvent", [this, event] { hooks().keyPressEvent(*this, event); });
}

void NodeViewer::keyReleaseEvent(QKeyEvent* event)
{
    syncModifiers(event->modifiers());
    // The modifier hint describes keys held down: letting one go takes it away.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        if (!event->isAutoRepeat())
            m_cursorText->setVisible(false);
        break;
    default:
        break;
    }
    QGraphicsView::keyReleaseEvent(event);
}

void NodeViewer::resizeEvent(QResizeEvent* event)
{
    plexora::guarded("NodeViewer::resizeEvent", [this, event] { hooks().resizeEvent(*this, event); });
}

void NodeViewer::focusOutEvent(QFocusEvent* event)
{
    plexora::guarded("NodeViewer::focusOutEvent", [this, event] { m_focusOutHook(*this, event); });
}

void NodeViewer::paintEvent(QPaintEvent* event)
{
    chooseDrawingModes();
    chooseItemIndex();
    choosePipeDrawing();
    if (paintFarOutFrame(event))
        return;
    embedWidgetsToBeDrawn(event->rect());
    QGraphicsView::paintEvent(event);
}

void NodeViewer::choosePipeDrawing()
{
    const bool behind = transform().m11() <= kPipesBehindScale && m_backdrops == 0;
    if (behind != m_pipesBehind) {
        drawPipesBehind(behind);
    }
}

void NodeViewer::drawPipesBehind(bool behind)
{
    m_pipesBehind = behind;
    m_pipesBehindSorted = false;
    m_pipesBehindOrder.clear();
    // Only pipes stacked where pipes go (the live one lies above the nodes).
    forEachPipe(m_nodes, [this, behind](PipeItem* pipe) {
        pipe->setDrawnBehind(behind && pipe->zValue() == PipeItem::kZValue ? this : nullptr);
    });
    m_scene->update();
}

void NodeViewer::pipeAdded(PipeItem* pipe)
{
    if (m_pipesBehind && pipe->scene() == m_scene && pipe->zValue() == PipeItem::kZValue) {
        pipe->setDrawnBehind(this);
        m_pipesBehindSorted = false;
    }
}

void NodeViewer::drawPipesBehind(QPainter* painter, const QRectF& rect)
{
    if (!m_pipesBehind) {
        return;
    }
    if (!m_pipesBehindSorted) {
        m_pipesBehindOrder.clear();
        m_everyPipeBehind = true;
        forEachPipe(m_nodes, [this](PipeItem* pipe) {
            if (pipe->drawnBehind()) {
                m_pipesBehindOrder.push_back(pipe);
            } else {
                m_everyPipeBehind = false;
            }
        });
        std::sort(m_pipesBehindOrder.begin(), m_pipesBehindOrder.end(),
                  [](const PipeItem* a, const PipeItem* b) { return a->sceneOrder() < b->sceneOrder(); });
        m_pipesBehindSorted = true;
        m_pipesBehindLooksKept = false;
    }
    // Thousands of pipe items lie scattered in memory once a few graphs have come and gone;
    // their looks, kept side by side, are read much faster at every frame.
    if (!m_pipesBehindLooksKept) {
        m_pipesBehindLooks.clear();
        m_pipesBehindLooks.reserve(m_pipesBehindOrder.size());
        for (const PipeItem* pipe : m_pipesBehindOrder) {
            m_pipesBehindLooks.push_back(pipe->look());
        }
        m_pipesBehindLooksKept = true;
    }
    // As the scene draws an item: at its opacity.
    const double opacity = painter->opacity();
    for (const PipeLook& look : m_pipesBehindLooks) {
        if (!look.shown || !look.bounds.intersects(rect)) {
            continue;
        }
        if (look.opacity != opacity) {
            painter->setOpacity(look.opacity);
            PipeItem::paintLook(painter, look.path, look.pen, look.arrow);
            painter->setOpacity(opacity);
        } else {
            PipeItem::paintLook(painter, look.path, look.pen, look.arrow);
        }
    }
}

void NodeViewer::chooseDrawingModes()
{
    // A node picks its drawing mode when it is painted. One outside the view keeps the mode it
    // had (a node never shown keeps the full one): every frame then looks at each of its ports,
    // labels and widgets, while the children of a node in the low-detail mode are passed over
    // with it when it is outside the view. So once the view is further out than before, every
    // node in the full mode picks its mode (a switch runs on the next turn of the event loop);
    // a node goes back to the full mode only when it is painted.
    const double scale = transform().m11();
    if (scale >= m_modesCheckedScale * kModesRecheckShare) {
        return;
    }
    m_modesCheckedScale = scale;
    forEachNodeInFullLook(m_nodes, [](NodeItem& node) { node.auto_switch_mode(); });
}

void NodeViewer::chooseDrawingModesAsWorkEnds()
{
    if (std::exchange(m_modesChosenAsWorkEnds, true)) {
        return;
    }
    GraphWork::beforeEnd(this, [this] {
        m_modesChosenAsWorkEnds = false;
        m_modesCheckedScale = transform().m11();
        const NodeItem::SwitchAtOnce atOnce(m_scene);
        forEachNodeInFullLook(m_nodes, [](NodeItem& node) {
            node.auto_switch_mode();
            progress::report();
        });
    });
}

void NodeViewer::chooseItemIndex()
{
    if (m_treeIndexHolds > 0 || m_nodes.size() < kIndexMinNodes) {
        return;
    }
    fitTreeDepth();
    const QRectF shown = sceneRange();
    if (shown == m_indexCheckedRange && m_nodes.size() == m_indexCheckedNodes) {
        return;
    }
    m_indexCheckedRange = shown;
    m_indexCheckedNodes = m_nodes.size();
    // A sample of the nodes, spread over the order they were added in, tells the share closely
    // enough at a fraction of the cost of asking every node (each one a cache miss).
    const qsizetype stride = std::max<qsizetype>(1, m_nodes.size() / kIndexSample);
    qsizetype asked = 0;
    qsizetype inView = 0;
    for (qsizetype i = 0; i < m_nodes.size(); i += stride, ++asked) {
        if (m_nodes[i]->sceneBoundingRect().intersects(shown)) {
            ++inView;
        }
    }
    const double share = static_cast<double>(inView) / static_cast<double>(asked);
    const bool tree = m_scene->itemIndexMethod() == QGraphicsScene::BspTreeIndex;
    if (tree && share >= kListIndexShare) {
        m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    } else if (!tree && share <= kTreeIndexShare) {
        useTreeIndex();
    }
}

void NodeViewer::fitTreeDepth()
{
    const qsizetype nodes = m_nodes.size();
    if (m_treeDepthNodes > 0 && nodes < 2 * m_treeDepthNodes && 2 * nodes > m_treeDepthNodes)
        return;
    m_treeDepthNodes = std::max<qsizetype>(nodes, 1);
    const double items = static_cast<double>(m_treeDepthNodes * kItemsPerNode);
    m_treeDepth = std::clamp(static_cast<int>(std::ceil(std::log2(items))), kMinTreeDepth, kMaxTreeDepth);
    if (m_scene->itemIndexMethod() == QGraphicsScene::BspTreeIndex && m_scene->bspTreeDepth() != m_treeDepth)
        m_scene->setBspTreeDepth(m_treeDepth);
}

void NodeViewer::useTreeIndex()
{
    // A new tree learns the area it divides only when the scene's rectangle changes, which the
    // scene's fixed one never does: left alone, it would keep every item in one leaf. The
    // rectangle is let go and set again, so the tree gets it; its depth is the one fitted to the
    // nodes (fitTreeDepth).
    const QRectF area = m_scene->sceneRect();
    m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    m_scene->setBspTreeDepth(m_treeDepth);
    m_scene->setSceneRect(QRectF());
    m_scene->setSceneRect(area);
}

void NodeViewer::holdTreeIndex(bool hold)
{
    if (!hold) {
        // Looked at afresh at the next paint, even where the view and the count of nodes are
        // what they were.
        if (m_treeIndexHolds > 0 && --m_treeIndexHolds == 0)
            m_indexCheckedNodes = -1;
        return;
    }
    if (m_treeIndexHolds++ > 0 || m_nodes.size() < kIndexMinNodes)
        return;
    fitTreeDepth();
    if (m_scene->itemIndexMethod() != QGraphicsScene::BspTreeIndex)
        useTreeIndex();
    // The tree takes in the items it has not indexed yet when it is first asked (they wait in
    // a list that drops items as slowly as the list index): asked now, before items go.
    m_scene->items(QRectF(m_scene->sceneRect().topLeft(), QSizeF(1, 1)));
}

void NodeViewer::holdSelectionReports(bool hold)
{
    if (hold) {
        ++m_selectionBatch;
        return;
    }
    if (--m_selectionBatch == 0)
        onSceneSelectionChanged();
}

void NodeViewer::wheelEvent(QWheelEvent* event)
{
    plexora::guarded("NodeViewer::wheelEvent", [this, event] {
        const int delta = event->angleDelta().y();
        if (delta != 0) {
            setViewerZoom(delta > 0 ? 0.1 : -0.1, 0.0, event->position().toPoint());
        }
        event->accept();
    });
}

void NodeViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    plexora::guarded("NodeViewer::mouseDoubleClickEvent", [this, event] {
        QGraphicsView::mouseDoubleClickEvent(event);
        if (event->button() != Qt::LeftButton) {
            return;
        }
        // Told when the button comes up: what answers it may resize or scroll the view (a dock
        // opening), and while the button is held the view replays the pointer as a move, which
        // would drag the node the double-click grabbed by the distance the view moved.
        const auto near = itemsNear(mapToScene(event->position().toPoint()), NodeKind, 2, 2);
        if (!near.isEmpty()) {
            m_doubleClickedNode = dynamic_cast<AbstractNodeItem*>(near.first())->id();
        }
    });
}

} // namespace nodegraph
