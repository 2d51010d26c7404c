// Placing nodes from the explorer: a node row dropped on the window, or double-clicked.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/window_support.hpp"

#include "support/guard.hpp"
#include "support/log.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QStatusBar>
#include <QTreeWidget>

namespace plexora::ui {
namespace {

constexpr double kDropOffset = 20.0;

QStringList firstNames(const NodeClassList& classes, int count)
{
    QStringList names;
    for (int i = 0; i < count && i < int(classes.size()); ++i)
        names << QStringLiteral("'%1'").arg(classes[std::size_t(i)]->className());
    return names;
}

} // namespace

void Plexora::showLoadingRefusal()
{
    statusBar()->showMessage(QStringLiteral("\u26A0 Please wait for node loading to complete before adding nodes"));
}

QString Plexora::selectedRowClassName(QObject* source) const
{
    auto* tree = qobject_cast<QTreeWidget*>(source);
    if (!tree)
        return {};
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, Qt::UserRole).toString();
}

QPointF Plexora::viewportCentreInScene() const
{
    nodegraph::NodeViewer* viewer = m_graph->viewer();
    return viewer->mapToScene(viewer->viewport()->rect().center());
}

nodegraph::BaseNode* Plexora::placeNode(const NodeClass& nodeClass, QPointF scenePos)
{
    return m_graph->create_node(nodeClass.typeString(), {}, true, scenePos);
}

void Plexora::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == m_nodesTree && selectedRowClassName(m_nodesTree).isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
}

void Plexora::dropEvent(QDropEvent* event)
{
    // Placing a node creates Python state: the drop runs with the GIL, as every Qt callback does.
    guarded("Plexora.dropEvent", [&] {
        if (isAsyncLoading()) {
            showLoadingRefusal();
            event->ignore();
            return;
        }
        QMainWindow::dropEvent(event);
        // Drops from outside the explorer (files, text, other widgets) carry no node row.
        const QString className = selectedRowClassName(event->source());
        if (className.isEmpty()) {
            event->ignore();
            return;
        }
        const QPoint inCanvas = m_graphWidget->mapFrom(this, event->position().toPoint());
        const QPointF scenePos = m_graph->viewer()->mapToScene(inCanvas);
        NodeClassPtr nodeClass = findNodeClass(className);
        if (!nodeClass) {
            log::warning(QStringLiteral("Could not find node class '%1' in node_list. Available classes: [%2]")
                             .arg(className, firstNames(m_nodeList, 5).join(QStringLiteral(", ")))
                             .toStdString());
            event->ignore();
            return;
        }
        try {
            placeNode(*nodeClass, scenePos - QPointF(kDropOffset, kDropOffset));
            event->accept();
        } catch (...) {
            const std::string errorText = currentErrorText();
            log::error("ERROR creating node: " + errorText + ", Node class: " + nodeClass->typeString().toStdString()
                       + ", Has __identifier__: True");
            log::error("Identifier value: " + nodeClass->identifier().toStdString());
            const QStringList registered = m_graph->registered_nodes();
            if (registered.contains(nodeClass->typeString())) {
                log::error("  Node IS registered!");
            } else {
                log::error("  Node NOT registered!");
                log::error("  Sample registered identifiers: ["
                           + registered.mid(0, 10).join(QStringLiteral(", ")).toStdString() + "]");
            }
            log::error("Unhandled error in the drop event: " + errorText);
            printCurrentTraceback();
            event->ignore();
        }
    });
}

void Plexora::onNodeDoubleClicked(QTreeWidgetItem* item, int)
{
    if (isAsyncLoading()) {
        showLoadingRefusal();
        return;
    }
    const QString className = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (className.isEmpty())
        return;
    NodeClassPtr nodeClass = findNodeClass(className);
    if (!nodeClass) {
        log::warning("Could not find node class '" + className.toStdString() + "' in node_list.");
        return;
    }
    try {
        nodegraph::BaseNode* node = placeNode(*nodeClass, viewportCentreInScene());
        if (node) {
            m_graph->clear_selection();
            node->set_selected(true);
        }
        log::info("Created node '" + nodeClass->nodeName().toStdString() + "' at canvas center");
    } catch (...) {
        log::error("ERROR creating node from double-click: " + currentErrorText());
    }
}

} // namespace plexora::ui
