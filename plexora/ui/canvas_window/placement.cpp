// Placing nodes from the explorer: a node row dropped on the window, or double-clicked.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/window_support.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"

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

// The canvas view accepts drops for its items (text onto a node's field), and its scene takes
// every drag that enters, so a row dragged from the explorer would end there, refused. Refused
// on entering instead, the drag goes on to the view's parents and the window places the node,
// as it does over any other part of the window.
class ExplorerDragPassThrough : public QObject {
public:
    ExplorerDragPassThrough(const QTreeWidget* explorer, QWidget* canvas)
        : QObject(canvas)
        , m_explorer(explorer)
    {
        canvas->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::DragEnter || static_cast<QDragEnterEvent*>(event)->source() != m_explorer)
            return false;
        event->ignore();
        return true;
    }

private:
    const QTreeWidget* m_explorer;
};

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

void Plexora::passExplorerDragsThroughCanvas()
{
    new ExplorerDragPassThrough(m_nodesTree, m_graph->viewer()->viewport());
}

void Plexora::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == m_nodesTree) {
        // The row's information panel stands beside the explorer, over the canvas: a drop there
        // would go to the panel.
        if (m_blockDocsPanel)
            m_blockDocsPanel->hide();
        if (selectedRowClassName(m_nodesTree).isEmpty()) {
            event->ignore();
            return;
        }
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
