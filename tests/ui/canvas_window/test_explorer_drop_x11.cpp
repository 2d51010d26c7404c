// A node row dragged from the Nodes Explorer with the real pointer and dropped on the window
// creates its node where it was dropped (20 scene units left of and above the pointer): on the
// empty canvas (also where the row's information panel stood beside the explorer), on a node's
// field, and on the toolbar. A category row creates nothing. The drag runs Qt's own drag loop on
// the X display, driven by xdotool.
//
// A graph built as one often builds it, backwards from the result (the display first, dragged in
// from the explorer, wired port to port with the pointer), lays out along its pipes by the layout
// key and by the canvas menu's entry.

#include "menu_path.hpp"
#include "shown_window_fixture.hpp"
#include "x11_input.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"

#include "nodegraph/widgets/node_base_widget.hpp"

#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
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
    /// The centre of a port on screen.
    QPoint onScreen(const nodegraph::Port* port) const
    {
        return viewer->viewport()->mapToGlobal(onViewport(port->view()->sceneBoundingRect().center()));
    }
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

TEST_F(ExplorerDropTest, AGraphMadeBackwardsByHandLaysOutAlongItsPipesByKeyAndByMenu)
{
    viewer->set_zoom(-0.4);
    pump(100);
    // The display first, then Unpack, then the variable: each dropped right of the one before.
    const char* const types[] = {"basic.print.Print", "basic.unpack.Unpack", "basic.variable.VAR"};
    std::vector<nodegraph::BaseNode*> made;
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* row = explorerRow(QString::fromLatin1(types[i]), false);
        ASSERT_NE(row, nullptr) << types[i];
        pump(50);
        const std::size_t before = graph->all_nodes().size();
        dragWithThePointer(onScreen(row), viewer->viewport()->mapToGlobal(QPoint(60 + 260 * i, 120)));
        ASSERT_EQ(graph->all_nodes().size(), before + 1) << types[i] << " was not made";
        made.push_back(graph->all_nodes().back());
    }
    nodegraph::BaseNode* shown = made[0];
    nodegraph::BaseNode* unpack = made[1];
    nodegraph::BaseNode* variable = made[2];

    // Pipes dragged from an output to an input, the source lying right of its target.
    const std::pair<nodegraph::Port*, nodegraph::Port*> pipes[] = {
        {variable->get_output(QStringLiteral("out")), unpack->get_input(QStringLiteral("in"))},
        {unpack->get_output(QStringLiteral("out_0")), shown->get_input(QStringLiteral("in"))},
    };
    for (const auto& [from, to] : pipes) {
        ASSERT_TRUE(from && to);
        dragWithThePointer(onScreen(from), onScreen(to));
        ASSERT_TRUE(waitFor([&] { return from->connected_ports().size() == 1; }))
            << from->name().toStdString() << " was not connected";
        EXPECT_EQ(from->connected_ports().front(), to);
    }
    const auto centreX = [](const nodegraph::BaseNode* node) {
        return node->view()->sceneBoundingRect().center().x();
    };
    auto emptyCanvas = [this] {
        return viewer->viewport()->mapToGlobal(QPoint(8, viewer->viewport()->height() - 8));
    };

    // The layout key (L, Layout Upstream) with nothing selected: the pipes run right to left.
    QStringList steps = x11::moveTo(emptyCanvas());
    steps << "sleep" << "0.2" << "click" << "1" << "sleep" << "0.3" << "key" << "l";
    x11::startXdotool(steps);
    ASSERT_TRUE(waitFor(x11::xdotoolDone, 20000));
    ASSERT_TRUE(waitFor([this] { return status() == QStringLiteral("Auto-layout complete (3 node(s))"); }))
        << status().toStdString();
    EXPECT_LT(centreX(shown), centreX(unpack));
    EXPECT_LT(centreX(unpack), centreX(variable));

    // The canvas menu's Layout > Layout Downstream: the pipes run left to right.
    window->statusBar()->clearMessage();
    // Each entry clicked with the real pointer, once the previous click has been sent.
    const MenuPath clicker(
        {QStringLiteral("Layout"), QStringLiteral("Layout Downstream")},
        [](QMenu*, QPoint at) { x11::startXdotool(x11::moveTo(at) << "sleep" << "0.2" << "click" << "1"); },
        x11::xdotoolDone);
    steps = x11::moveTo(emptyCanvas());
    steps << "sleep" << "0.2" << "click" << "3";
    x11::startXdotool(steps);
    ASSERT_TRUE(waitFor([&] { return clicker.done() && x11::xdotoolDone(); }, 20000));
    ASSERT_TRUE(waitFor([this] { return status() == QStringLiteral("Auto-layout complete (3 node(s))"); }))
        << status().toStdString();
    EXPECT_LT(centreX(variable), centreX(unpack));
    EXPECT_LT(centreX(unpack), centreX(shown));

    // With PLEXORA_NODE_SHOTS set to a folder, the window is written there as it is now.
    if (const QByteArray folder = qgetenv("PLEXORA_NODE_SHOTS"); !folder.isEmpty())
        window->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("layout_by_hand.png")));
}

} // namespace
} // namespace window_test
