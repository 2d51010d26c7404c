/*
 * Carries traffic both ways between a graph model and its viewer. Signals wired once at
 * construction bring gestures in: each handler translates ids or items into model objects, drops
 * those without one, and calls the graph inside plexora::guarded. In the other direction, the
 * graph's calls are forwarded to the viewer, or straight to node and port items. The viewer is
 * held through a QPointer that turns null when something else destroys it, so calls that need the
 * viewer check it first and then do nothing or return a neutral value.
 */
#include "nodegraph/view/graph_view_adapter.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/abstract_node_item.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "common/guard.hpp"
#include "common/log.hpp"

#include <optional>

namespace nodegraph {

// The graph is kept by reference and used by every handler, so it must outlive the adapter.
GraphViewAdapter::GraphViewAdapter(NodeGraph& graph, QWidget* parent)
    : m_graph(graph)
    , m_viewer(new NodeViewer(parent))
{
    wireViewer();
}

GraphViewAdapter::~GraphViewAdapter()
{
    // A parent widget may have destroyed the viewer already; the QPointer is then null and the
    // delete does nothing.
    delete m_viewer.data();
}

QWidget* GraphViewAdapter::widget()
{
    return m_viewer;
}

BaseNode* GraphViewAdapter::nodeOf(const QString& id) const
{
    return m_graph.get_node_by_id(id);
}

BaseNode* GraphViewAdapter::nodeOf(const AbstractNodeItem* item)
{
    // A null item is accepted and gives a null node, which the context menu handler relies on.
    return item ? item->node() : nullptr;
}

void GraphViewAdapter::wireViewer()
{
    NodeViewer* view = m_viewer;
    connect(view, &NodeViewer::node_selection_changed, this, [this] {
        plexora::guarded("GraphViewAdapter::selection", [this] {
            // The whole selection is read again rather than patched from a difference. An empty
            // list is still passed on, so clearing the selection reaches the graph.
            std::vector<BaseNode*> selected;
            for (AbstractNodeItem* item : m_viewer->selected_nodes()) {
                if (BaseNode* node = nodeOf(item)) {
                    selected.push_back(node);
                }
            }
            m_graph.applyViewSelection(selected);
        });
    });
    connect(view, &NodeViewer::node_selected, this, [this](const QString& id) {
        plexora::guarded("GraphViewAdapter::node_selected", [this, &id] {
            if (BaseNode* node = nodeOf(id)) {
                m_graph.node_selected.send(node);
            }
        });
    });
    connect(view, &NodeViewer::node_double_clicked, this, [this](const QString& id) {
        plexora::guarded("GraphViewAdapter::node_double_clicked", [this, &id] {
            if (BaseNode* node = nodeOf(id)) {
                m_graph.node_double_clicked.send(node);
            }
        });
    });
    connect(view, &NodeViewer::moved_nodes, this, [this](const QList<NodePosition>& previous) {
        plexora::guarded("GraphViewAdapter::moved_nodes", [this, &previous] {
            std::vector<NodeMove> moves;
            // Each entry pairs an item with the position it had before the move.
            for (const auto& [item, from] : previous) {
                if (BaseNode* node = nodeOf(item)) {
                    moves.push_back({node, from});
                }
            }
            if (!moves.empty()) {
                m_graph.applyViewMoves(moves);
            }
        });
    });
    connect(view, &NodeViewer::connection_changed, this,
            [this](const QList<PortItemPair>& disconnected, const QList<PortItemPair>& connected) {
                plexora::guarded("GraphViewAdapter::connection_changed", [&] {
                    // The step is opened only for more than one change and lives until the lambda
                    // ends, so it spans both loops. Dragging a pipe from one port to another gives
                    // 1 + 1 = 2 changes and one step; a single new pipe gives 1 and opens none
                    // here.
                    std::optional<UndoStep> step;
                    if (disconnected.size() + connected.size() > 1) {
                        step.emplace(m_graph, QStringLiteral("Connect Nodes"));
                    }
                    // Disconnecting comes first, so a pair present in both lists ends up
                    // connected.
                    for (const auto& [a, b] : disconnected) {
                        if (a->port() && b->port()) {
                            a->port()->disconnect_from(b->port());
                        }
                    }
                    for (const auto& [a, b] : connected) {
                        if (a->port() && b->port()) {
                            a->port()->connect_to(b->port());
                        }
                    }
                });
            });
    connect(view, &NodeViewer::connection_sliced, this, [this](const QList<PortItemPair>& pipes) {
        plexora::guarded("GraphViewAdapter::connection_sliced", [&] {
            // Opened even for a single pipe, unlike in the handler above.
            const UndoStep step(m_graph, QStringLiteral("Slice Connections"));
            for (const auto& [out, in] : pipes) {
                if (out->port() && in->port()) {
                    out->port()->disconnect_from(in->port());
                }
            }
        });
    });
    connect(view, &NodeViewer::context_menu_requested, this,
            [this](const QPoint& globalPos, AbstractNodeItem* item) {
                plexora::guarded("GraphViewAdapter::context_menu", [&] {
                    m_graph.showContextMenu(QStringLiteral("graph"), globalPos, nodeOf(item));
                });
            });
}

void GraphViewAdapter::nodeAdded(BaseNode& node)
{
    NodeItem* item = node.view();
    if (!m_viewer || !item) {
        return;
    }
    // The id is set before the item joins the viewer, since id-based signals are resolved by
    // looking that id up in the graph.
    item->set_id(node.id());
    m_viewer->add_node(item, node.pos());
    // When endBuildHold returns true the draw below is skipped. Otherwise draw_node runs the
    // layout, or only marks it as due if a layout hold is still counted on the item.
    if (NodeView* view = node.nodeView(); view && view->endBuildHold())
        return;
    item->draw_node();
}

void GraphViewAdapter::nodeRemoved(BaseNode& node)
{
    if (m_viewer && node.view()) {
        m_viewer->remove_node(node.view());
    }
}

void GraphViewAdapter::connectionAdded(Port& out, Port& in)
{
    // Needs only the two port items, not the viewer; a port without an item is skipped.
    if (out.view() && in.view()) {
        out.view()->connect_to(in.view());
    }
}

void GraphViewAdapter::holdPipeRedraws(bool hold)
{
    // The hold is set on the PipeItem class, not on this viewer, so it needs no viewer and is not
    // limited to this graph's pipes.
    PipeItem::holdRedraws(hold);
}

void GraphViewAdapter::holdForRemovals(bool hold)
{
    if (m_viewer)
        m_viewer->holdTreeIndex(hold);
}

void GraphViewAdapter::holdSelectionReports(bool hold)
{
    if (m_viewer)
        m_viewer->holdSelectionReports(hold);
}

void GraphViewAdapter::connectionRemoved(Port& out, Port& in)
{
    if (out.view() && in.view()) {
        out.view()->disconnect_from(in.view());
    }
}

double GraphViewAdapter::zoom() const
{
    // Zero means there is no viewer, so callers should not divide by the result unchecked.
    return m_viewer ? m_viewer->get_zoom() : 0.0;
}

void GraphViewAdapter::setZoom(double zoom)
{
    if (m_viewer) {
        m_viewer->set_zoom(zoom);
    }
}

void GraphViewAdapter::resetZoom()
{
    if (m_viewer) {
        m_viewer->reset_zoom();
    }
}

void GraphViewAdapter::fitToNodes(const std::vector<BaseNode*>& nodes)
{
    if (!m_viewer) {
        return;
    }
    // Starts as a null rectangle, which united() ignores, so the origin is not pulled into the
    // bounds.
    QRectF bounds;
    for (BaseNode* node : nodes) {
        if (node && node->view()) {
            bounds = bounds.united(node->view()->sceneBoundingRect());
        }
    }
    // Reached with no nodes, or with none that has an item.
    if (bounds.isEmpty()) {
        m_viewer->fit_to_selection();
        return;
    }
    // Leaves 40 scene units on every side: bounds from (100, 50) to (300, 150) become (60, 10) to
    // (340, 190).
    m_viewer->setSceneRange(bounds.adjusted(-40.0, -40.0, 40.0, 40.0));
    m_viewer->updateScene();
}

QPointF GraphViewAdapter::freePosition() const
{
    return m_viewer ? m_viewer->freePosition() : QPointF();
}

void GraphViewAdapter::setGridMode(int mode)
{
    // Like the setters below, this keeps no copy: a value set after the viewer is gone is lost.
    if (m_viewer) m_viewer->set_grid_mode(mode);
}

void GraphViewAdapter::setPipeStyle(int style)
{
    if (m_viewer) m_viewer->set_pipe_style(style);
}

void GraphViewAdapter::setBackgroundColor(int r, int g, int b)
{
    if (m_viewer) m_viewer->set_background_color(r, g, b);
}

void GraphViewAdapter::setGridColor(int r, int g, int b)
{
    if (m_viewer) m_viewer->set_grid_color(r, g, b);
}

void GraphViewAdapter::setLayoutDirection(int direction)
{
    if (m_viewer) m_viewer->set_layout_direction(direction);
}

std::vector<std::pair<Port*, Port*>> GraphViewAdapter::selectedPipes() const
{
    std::vector<std::pair<Port*, Port*>> pipes;
    if (!m_viewer) {
        return pipes;
    }
    for (PipeItem* pipe : m_viewer->selected_pipes()) {
        // A pipe counts only if both ends have a port item and both items have a model port. Pairs
        // are always output first, then input.
        if (pipe->output_port() && pipe->input_port() && pipe->output_port()->port()
            && pipe->input_port()->port()) {
            pipes.emplace_back(pipe->output_port()->port(), pipe->input_port()->port());
        }
    }
    return pipes;
}

void GraphViewAdapter::unselectPipes()
{
    if (!m_viewer) {
        return;
    }
    for (PipeItem* pipe : m_viewer->selected_pipes()) {
        pipe->setSelected(false);
    }
}

} // namespace nodegraph
