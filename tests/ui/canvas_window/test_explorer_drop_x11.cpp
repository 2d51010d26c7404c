// A node row dragged from the Nodes Explorer with the real pointer and dropped on the window
// creates its node where it was dropped (20 scene units left of and above the pointer): on the
// empty canvas (also where the row's information panel stood beside the explorer), on a node's
// field, and on the toolbar. A category row creates nothing. The drag runs Qt's own drag loop on
// the X display, driven by xdotool.

#include "shown_window_fixture.hpp"
#include "x11_input.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"

#include "nodegraph/widgets/node_base_widget.hpp"

#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

namespace window_test {
namespace {

class ExplorerDropTest : public ShownWindowTest {
protected:
    /// The explorer row of the node type `type` (or of the category that holds it), on screen.
    QTreeWidgetItem* explorerRow(const QString& type, bool category)
    {
        QString className;
        for (const auto& nodeClass : window->nodeList())
            if (nodeClass->typeString() == type)
                className = nodeClass->className();
        QTreeWidget* tree = window->nodesTree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() != className)
                continue;
            QTreeWidgetItem* row = *it;
            while (category && row->parent())
                row = row->parent();
            tree->scrollToItem(row);
            return row;
        }
        return nullptr;
    }
    QPoint onScreen(QTreeWidgetItem* row) const
    {
        QTreeWidget* tree = window->nodesTree();
        return tree->viewport()->mapToGlobal(tree->visualItemRect(row).center());
    }
    /// Presses on `from`, moves in steps to `to` and releases there, with xdotool.
    void dragWithThePointer(QPoint from, QPoint to)
    {
        QStringList steps = x11::moveTo(from);
        steps << "sleep" << "0.2" << "mousedown" << "1" << "sleep" << "0.1";
        for (int i = 1; i <= 8; ++i)
            steps << x11::moveTo(from + (to - from) * i / 8) << "sleep" << "0.08";
        steps << x11::moveTo(to) << "sleep" << "0.3" << "mouseup" << "1";
        x11::startXdotool(steps);
        ASSERT_TRUE(waitFor(x11::xdotoolDone, 20000)) << "xdotool did not finish";
        pump(200);
    }
    QPointF sceneUnder(QPoint global) const { return viewer->mapToScene(viewer->mapFromGlobal(global)); }
};

struct DropCase {
    const char* name;
    bool categoryRow;                      ///< drag the category row instead of the node row
    std::function<QPoint(Plexora&)> target; ///< the drop point on screen
    bool underPanel = false;               ///< the point lies under the row's information panel
};

TEST_F(ExplorerDropTest, ANodeRowDroppedOnTheWindowCreatesItsNodeWhereItWasDropped)
{
    const QString type = QStringLiteral("basic.print.Print");
    // A node whose field lies under one of the drops.
    nodegraph::BaseNode* variable = addNode("basic.variable.VAR", QPointF(300, 150));
    ASSERT_FALSE(variable->view()->widgets().isEmpty());
    nodegraph::NodeBaseWidget* field = variable->view()->widgets().first().second;
    field->embed();
    pump(100);

    const DropCase cases[] = {
        {"on the empty canvas, where the row's information panel stands", false,
         [this](Plexora&) { return viewer->viewport()->mapToGlobal(QPoint(120, 140)); }, true},
        {"on the empty canvas", false,
         [this](Plexora&) { return viewer->viewport()->mapToGlobal(QPoint(700, 400)); }},
        {"on a node's field", false,
         [this, field](Plexora&) {
             return viewer->viewport()->mapToGlobal(viewer->mapFromScene(field->sceneBoundingRect().center()));
         }},
        {"on the toolbar", false,
         [](Plexora& w) {
             QWidget* toolbar = w.toolbarButtons().front()->parentWidget();
             return toolbar->mapToGlobal(QPoint(toolbar->width() - 20, toolbar->height() / 2));
         }},
        {"a category row on the canvas", true,
         [this](Plexora&) { return viewer->viewport()->mapToGlobal(QPoint(200, 300)); }},
    };
    for (const DropCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::size_t before = graph->all_nodes().size();
        QTreeWidgetItem* dragged = explorerRow(type, row.categoryRow);
        ASSERT_NE(dragged, nullptr);
        pump(50);
        const QPoint target = row.target(*window);
        if (row.underPanel) {
            x11::startXdotool(x11::moveTo(onScreen(dragged)));
            ASSERT_TRUE(waitFor([this] { return window->blockDocsPanel()->isVisible(); }));
            ASSERT_TRUE(window->blockDocsPanel()->frameGeometry().contains(target));
        }
        dragWithThePointer(onScreen(dragged), target);

        if (row.categoryRow) {
            EXPECT_EQ(graph->all_nodes().size(), before);
            continue;
        }
        EXPECT_EQ(graph->all_nodes().size(), before + 1) << "no node was created";
        if (graph->all_nodes().size() != before + 1)
            continue;
        nodegraph::BaseNode* placed = graph->all_nodes().back();
        EXPECT_EQ(placed->type_(), type);
        const QPointF expected = sceneUnder(target) - QPointF(20, 20);
        EXPECT_LE(std::abs(placed->pos().x() - expected.x()), 1.0) << placed->pos().x() << " vs " << expected.x();
        EXPECT_LE(std::abs(placed->pos().y() - expected.y()), 1.0) << placed->pos().y() << " vs " << expected.y();
    }
}

} // namespace
} // namespace window_test
