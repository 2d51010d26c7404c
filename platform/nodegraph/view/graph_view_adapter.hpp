#pragma once
// GraphViewAdapter: the model's view of a graph (GraphView), backed by a NodeViewer. It shows the
// graph's nodes and pipes as the model reports them and turns the viewer's finished gestures
// (connections, moves, slices, selection, clicks, menu requests) into calls on the graph, which
// records them as undoable edits.

#include <QObject>
#include <QPointer>

#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view_interface.hpp"

namespace nodegraph {


class GraphViewAdapter : public QObject, public GraphView {
    Q_OBJECT
public:
    GraphViewAdapter(NodeGraph& graph, QWidget* parent);
    /// Destroys the viewer with the graph (unless a window already did).
    ~GraphViewAdapter() override;

    NodeViewer* viewer() override { return m_viewer; }
    QWidget* widget() override;

    void nodeAdded(BaseNode& node) override;
    void nodeRemoved(BaseNode& node) override;
    void connectionAdded(Port& out, Port& in) override;
    void connectionRemoved(Port& out, Port& in) override;

    double zoom() const override;
    void setZoom(double zoom) override;
    void resetZoom() override;
    void fitToNodes(const std::vector<BaseNode*>& nodes) override;
    QPointF freePosition() const override;

    void setGridMode(int mode) override;
    void setPipeStyle(int style) override;
    void setBackgroundColor(int r, int g, int b) override;
    void setGridColor(int r, int g, int b) override;
    void setLayoutDirection(int direction) override;

    std::vector<std::pair<Port*, Port*>> selectedPipes() const override;
    void unselectPipes() override;
    void holdPipeRedraws(bool hold) override;
    void holdForRemovals(bool hold) override;
    void holdSelectionReports(bool hold) override;

private:
    void wireViewer();
    BaseNode* nodeOf(const QString& id) const;
    static BaseNode* nodeOf(const AbstractNodeItem* item);

    NodeGraph& m_graph;
    QPointer<NodeViewer> m_viewer;
};

} // namespace nodegraph
