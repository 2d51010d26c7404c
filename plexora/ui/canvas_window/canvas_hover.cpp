/*
 * Turns viewport mouse events into hover state and popups in the shared panel. Each move first
 * checks the held views for deletion, then puts the badges of the node under the pointer in place,
 * and only then classifies the point, since the hit tests depend on those positions. Error badges
 * and titles start a timer whose expiry opens the popup, while information badges open theirs
 * directly. The id of the node last shown is kept apart from the hover views, so that deleting the
 * node can close its popup after the pointer has moved on.
 */
#include "ui/canvas_window/canvas_hover.hpp"

#include "ui/canvas_window/canvas_hit_test.hpp"
#include "ui/canvas_window/node_popups.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/block_docs_panel/info_badge.hpp"
#include "support/guard.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QEvent>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTimer>

namespace plexora::ui {
namespace {

// The parent owns the timer, so it goes away with the tracker. It is returned stopped; each later
// start() counts the full interval again.
QTimer* singleShotTimer(int intervalMs, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace

CanvasHover::CanvasHover(nodegraph::NodeGraph& graph, docs::BlockDocsPanel* panel, QObject* parent)
    : QObject(parent)
    , m_graph(graph)
    , m_panel(panel)
    , m_titleTimer(singleShotTimer(kTitleDwellMs, this))
    , m_errorTimer(singleShotTimer(kErrorDwellMs, this))
{
    connect(m_titleTimer, &QTimer::timeout, this, [this] {
        guarded("Plexora._show_canvas_node_info", [&] { onTitleDwellExpired(); });
    });
    connect(m_errorTimer, &QTimer::timeout, this, [this] {
        guarded("Plexora._show_canvas_node_error", [&] { onErrorDwellExpired(); });
    });
    m_graph.nodes_deleted.connect(this, [this](const QStringList& ids) {
        guarded("Plexora._close_popup_of_deleted_node", [&] {
            // Deleting other nodes leaves the popup and the hover state alone.
            if (m_shownNodeId.isEmpty() || !ids.contains(m_shownNodeId))
                return;
            // The id is forgotten before the panel hides, so the handler for the hidden signal
            // finds nothing left to clear. The reset also stops a running dwell, which could
            // otherwise open another popup after this one closed.
            m_shownNodeId.clear();
            resetAll();
            if (m_panel)
                m_panel->hide();
        });
    });
    if (m_panel) {
        connect(m_panel, &docs::BlockDocsPanel::hidden, this, [this] {
            guarded("Plexora._forget_hidden_popup", [&] { m_shownNodeId.clear(); });
        });
    }
    // A graphics view gets its mouse events through the viewport, so the filter sits there.
    // Without tracking, moves would arrive only while a button is held down.
    if (nodegraph::NodeViewer* viewer = m_graph.viewer()) {
        viewer->setMouseTracking(true);
        viewer->viewport()->setMouseTracking(true);
        viewer->viewport()->installEventFilter(this);
    }
}

bool CanvasHover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        guarded("Plexora._on_canvas_mouse_move", [&] { onMouseMove(pos); });
    } else if (event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        guarded("Plexora._on_canvas_info_click", [&] { onLeftClick(pos); });
    }
    // The base filter returns false, so the canvas still receives the event.
    return QObject::eventFilter(watched, event);
}

void CanvasHover::onLeftClick(QPoint viewportPos)
{
    const nodegraph::NodeViewer* viewer = m_graph.viewer();
    if (!m_panel || !viewer)
        return;
    nodegraph::AbstractNodeItem* view = canvas::findNodeUnderInfoIcon(m_graph, viewer->mapToScene(viewportPos));
    if (!view)
        return;
    // A title dwell still running would later replace the popup opened by this click.
    if (m_titleView.held) {
        m_titleView.clear();
        m_titleTimer->stop();
    }
    // Holding the view makes the next move within the same badge only re-anchor the panel instead
    // of opening the popup again.
    m_infoView.set(view);
    popups::showNodeInfoForView(m_graph, m_panel, view, true);
    noteShownFor(view);
}

void CanvasHover::onMouseMove(QPoint viewportPos)
{
    const nodegraph::NodeViewer* viewer = m_graph.viewer();
    if (!m_panel || !viewer)
        return;
    // This move is spent on the reset; the pointer is classified again on the next one.
    if (m_titleView.deleted() || m_errorView.deleted() || m_infoView.deleted()) {
        resetAll();
        return;
    }
    const QPointF scenePos = viewer->mapToScene(viewportPos);
    prepareNodeUnderPointer(scenePos);
    classify(scenePos);
}

void CanvasHover::classify(QPointF scenePos)
{
    // Checked before the other features, so where an error badge overlaps an information badge or
    // a title, the error wins.
    if (nodegraph::AbstractNodeItem* view = canvas::findNodeUnderErrorIcon(m_graph, scenePos)) {
        m_infoView.clear();
        if (m_titleView.held) {
            m_titleView.clear();
            m_titleTimer->stop();
        }
        // Starts the countdown on entering only. Restarting it on each move would keep the popup
        // from opening while the pointer moves within the badge.
        if (!m_errorView.is(view)) {
            m_errorView.set(view);
            m_errorTimer->start();
        }
        reanchor([&] { return canvas::iconGlobalRect(m_graph, view); });
        return;
    }
    if (m_errorView.held) {
        m_errorView.clear();
        m_errorTimer->stop();
    }

    // Reached only when no error badge is under the point, with the error view already released.
    if (nodegraph::AbstractNodeItem* view = canvas::findNodeUnderInfoIcon(m_graph, scenePos)) {
        if (m_titleView.held) {
            m_titleView.clear();
            m_titleTimer->stop();
        }
        if (m_infoView.is(view)) {
            reanchor([&] { return canvas::infoIconGlobalRect(m_graph, view); });
        } else {
            m_infoView.set(view);
            popups::showNodeInfoForView(m_graph, m_panel, view, true);
            // Must follow the popup call, because the id is recorded only when the panel is
            // visible.
            noteShownFor(view);
        }
        return;
    }
    // Forgetting the badge on leaving it is what lets the popup open again on the next entry.
    m_infoView.clear();

    if (nodegraph::AbstractNodeItem* view = canvas::findNodeUnderTitle(m_graph, scenePos)) {
        // Entering a title at 0 ms and moving within it until 2900 ms still expires at 3000 ms;
        // crossing to another title at 2900 ms moves the expiry to 5900 ms.
        if (!m_titleView.is(view)) {
            m_titleView.set(view);
            m_titleTimer->start();
        }
        reanchor([&] { return canvas::nodeGlobalRect(m_graph, view); });
        return;
    }
    if (m_titleView.held) {
        m_titleView.clear();
        m_titleTimer->stop();
    }
}

void CanvasHover::resetAll()
{
    m_titleView.clear();
    m_titleTimer->stop();
    m_errorView.clear();
    m_errorTimer->stop();
    m_infoView.clear();
}

// The node under the pointer shows no item tooltip (the popups take that role) and gets its
// badges put back in place, in case a relayout moved them.
void CanvasHover::prepareNodeUnderPointer(QPointF scenePos)
{
    // Items come topmost first and the loop ends at the first one that belongs to a node view, so
    // nodes covered by it are not touched.
    for (QGraphicsItem* item : m_graph.viewer()->scene()->items(scenePos)) {
        if (nodegraph::AbstractNodeItem* view = canvas::topLevelNodeItem(item)) {
            view->setToolTip(QString());
            docs::positionNodeInfoIcon(dynamic_cast<nodegraph::NodeItem*>(view));
            return;
        }
    }
}

void CanvasHover::reanchor(const std::function<QRect()>& rect)
{
    // The rectangle comes as a function so that it is computed only when a visible panel needs it.
    if (m_panel && m_panel->isVisible())
        m_panel->updateAnchorRect(rect());
}

void CanvasHover::onTitleDwellExpired()
{
    if (m_titleView.deleted()) {
        // Clearing the held flag too keeps the next move from seeing a deleted view and resetting
        // everything.
        m_titleView.clear();
        return;
    }
    nodegraph::AbstractNodeItem* view = m_titleView.view;
    // The view stays held after the expiry, so resting on the same title does not arm the timer
    // again: one entry gives one dwell.
    if (view && view->isVisible()) {
        popups::showNodeInfoAfterDwell(m_graph, m_panel, view);
        noteShownFor(view);
    }
}

void CanvasHover::onErrorDwellExpired()
{
    if (m_errorView.deleted()) {
        m_errorView.clear();
        return;
    }
    // A view hidden during the dwell shows nothing, and neither does one released before the
    // expiry.
    nodegraph::AbstractNodeItem* view = m_errorView.view;
    if (view && view->isVisible()) {
        popups::showNodeError(m_graph, m_panel, view);
        noteShownFor(view);
    }
}

void CanvasHover::noteShownFor(const nodegraph::AbstractNodeItem* view)
{
    // The popup call may end without showing the panel, hence the visibility check. An id is
    // stored rather than a pointer because nodes_deleted reports ids and the view may be gone by
    // then.
    if (m_panel && m_panel->isVisible() && view)
        m_shownNodeId = view->id();
}

} // namespace plexora::ui
