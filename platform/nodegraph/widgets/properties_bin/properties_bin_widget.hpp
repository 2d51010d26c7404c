#pragma once
// PropertiesBinWidget: the properties panel. It shows a node property editor for each node added
// to it (newest on top, at most `limit()` at a time); a node double-clicked on the canvas is
// added. Edits in an editor become undoable property changes of the node; property changes from
// anywhere else are shown in the node's editor; deleted nodes leave the panel.

#include <QWidget>

class QTableWidget;

namespace nodegraph {

class BaseNode;
class NodeGraph;
class NodePropEditorWidget;

class PropertiesBinWidget : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesBinWidget(NodeGraph& graph, QWidget* parent = nullptr);

    /// Shows an editor for `node` on top (replacing an earlier editor of the same node).
    virtual void add_node(BaseNode* node);
    void remove_node(const QString& nodeId);
    void clear_bin();
    /// The editor shown for the node, or null.
    NodePropEditorWidget* prop_widget(const QString& nodeId) const;

    /// The list of editors: one column, an editor per row (the framework's `_prop_list`).
    QTableWidget* propList() const { return m_list; }
    int limit() const { return m_limit; }
    void set_limit(int limit);

protected:
    NodeGraph& graph() const { return m_graph; }

private:
    int rowOf(const QString& nodeId) const;
    void applyEdit(const QString& nodeId, const QString& name, const QVariant& value);

    NodeGraph& m_graph;
    QTableWidget* m_list;
    int m_limit = 5;
};

} // namespace nodegraph
