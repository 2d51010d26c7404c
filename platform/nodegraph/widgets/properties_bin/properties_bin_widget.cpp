/*
 * Keeps a short stack of node editors as cell widgets of a one-column table and ties them to the
 * graph. Graph signals add an editor on a double click, refresh it on a property change and drop
 * it on deletion. Edits run the other way, from the editor's signal through applyEdit to the node.
 * The table is the only record of open editors, so lookups go through rowOf, which asks each
 * editor for its node id.
 */
#include "nodegraph/widgets/properties_bin/properties_bin_widget.hpp"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/widgets/properties_bin/node_prop_editor_widget.hpp"
#include "common/guard.hpp"
#include "common/log.hpp"

namespace nodegraph {

PropertiesBinWidget::PropertiesBinWidget(NodeGraph& graph, QWidget* parent)
    : QWidget(parent)
    , m_graph(graph)
    , m_list(new QTableWidget(0, 1))
{
    m_list->horizontalHeader()->hide();
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // An editor can be taller than the view; scrolling by item would jump over whole editors.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setWindowTitle(tr("Properties"));

    graph.node_double_clicked.connect(this, [this](BaseNode* node) {
        plexora::guarded("PropertiesBinWidget::node_double_clicked", [this, node] { add_node(node); });
    });
    graph.property_changed.connect(this, [this](BaseNode* node, const QString& name, const PropertyValue& value) {
        plexora::guarded("PropertiesBinWidget::property_changed", [&] {
            if (NodePropEditorWidget* editor = prop_widget(node->id())) {
                editor->update_property(name, toVariant(value));
            }
        });
    });
    graph.nodes_deleted.connect(this, [this](const QStringList& ids) {
        for (const QString& id : ids) {
            remove_node(id);
        }
    });
}

int PropertiesBinWidget::rowOf(const QString& nodeId) const
{
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // The cast gives null for an empty cell or another kind of widget, and such a row is
        // passed over.
        const auto* editor = qobject_cast<NodePropEditorWidget*>(m_list->cellWidget(row, 0));
        if (editor && editor->nodeId() == nodeId) {
            return row;
        }
    }
    return -1;
}

void PropertiesBinWidget::add_node(BaseNode* node)
{
    if (!node) {
        return;
    }
    // Dropping the old row first keeps a node to one editor, and the new one is read afresh from
    // the node.
    remove_node(node->id());
    auto* editor = new NodePropEditorWidget(*node);
    connect(editor, &NodePropEditorWidget::property_changed, this,
            [this](const QString& nodeId, const QString& name, const QVariant& value) {
                plexora::guarded("PropertiesBinWidget::edit",
                                 [&] { applyEdit(nodeId, name, value); });
            });
    m_list->insertRow(0);
    // The table takes ownership of the editor, so removing its row also disposes of it.
    m_list->setCellWidget(0, 0, editor);
    // New rows enter at the top, so the last row is the oldest. At a limit of 5, a sixth editor
    // makes six rows and row 5 is removed.
    while (m_list->rowCount() > m_limit) {
        m_list->removeRow(m_list->rowCount() - 1);
    }
    m_list->scrollToTop();
}

void PropertiesBinWidget::applyEdit(const QString& nodeId, const QString& name, const QVariant& value)
{
    // The edit carries an id instead of a pointer, so a node that has left the graph is noticed
    // here.
    BaseNode* node = m_graph.get_node_by_id(nodeId);
    if (!node) {
        plexora::log::warning(
            QStringLiteral("Properties panel: node %1 is gone; edit of \"%2\" dropped").arg(nodeId, name).toStdString());
        return;
    }
    node->set_property(name, fromVariant(value));
}

void PropertiesBinWidget::remove_node(const QString& nodeId)
{
    if (const int row = rowOf(nodeId); row >= 0) {
        m_list->removeRow(row);
    }
}

void PropertiesBinWidget::clear_bin()
{
    m_list->setRowCount(0);
}

NodePropEditorWidget* PropertiesBinWidget::prop_widget(const QString& nodeId) const
{
    const int row = rowOf(nodeId);
    return row < 0 ? nullptr : qobject_cast<NodePropEditorWidget*>(m_list->cellWidget(row, 0));
}

void PropertiesBinWidget::set_limit(int limit)
{
    // At least 1: a limit of 0 would make add_node remove the editor it just inserted, and with a
    // negative one the loop below would not end, since even 0 rows exceed it.
    m_limit = std::max(1, limit);
    while (m_list->rowCount() > m_limit) {
        m_list->removeRow(m_list->rowCount() - 1);
    }
}

} // namespace nodegraph
