// Every node kind at its default size, in the host's dark and light theme: no embedded widget
// overlaps another, a port label, a port or the title band, and no text is cut (the text's width
// from the font metrics against the room its widget gives it). With PLEXORA_NODE_SHOTS set to a
// folder, a picture of each kind in each theme is written there (the committed ones are in
// node_shots/ beside this file).

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QGroupBox>
#include <QPushButton>

namespace window_test {
namespace {

using nodegraph::BaseNode;
using nodegraph::NodeItem;

TEST_F(NodeFitTest, EveryNodeKindFitsItsWidgetsLabelsAndTextsInBothThemes)
{
    window->show();
    for (const char* name : {"dark", "light"}) {
        const QString theme = QString::fromLatin1(name);
        setTheme(theme);
        for (const QString& type : kinds()) {
            SCOPED_TRACE((theme + QLatin1Char(' ') + type).toStdString());
            BaseNode* node = window->graph()->create_node(type, {}, false, QPointF(0, 0));
            ASSERT_NE(node, nullptr);
            pump();
            for (BaseNode* shown : window->graph()->all_nodes()) {
                NodeItem* item = shown->view();
                ASSERT_NE(item, nullptr);
                const QStringList faults = layoutFaults(*item);
                EXPECT_TRUE(faults.isEmpty()) << shown->type_().toStdString() << ":\n  "
                                              << faults.join(QStringLiteral("\n  ")).toStdString();
                shoot(*item, theme, shown->type_());
            }
            window->graph()->clear_session();
            pump();
        }
    }
}

TEST_F(NodeFitTest, AKwargsNodeGrowingByRowsKeepsItsPartsClearAndComesAboveTheNeighboursItNowCovers)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    BaseNode* kwargs = graph->create_node(QStringLiteral("basic.kwargs.Kwargs"), {}, false, QPointF(0, 0));
    BaseNode* below = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(0, 80));
    BaseNode* beside = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(160, 0));
    pump();
    for (int row = 0; row < 3; ++row) {
        qobject_cast<QPushButton*>(kwargs->view()->get_widget(QStringLiteral("add_entry"))->make())->click();
        pump();
    }
    NodeItem* grown = kwargs->view();
    EXPECT_EQ(grown->widgets().size(), 5) << "Add, Remove and three rows";
    const QStringList faults = layoutFaults(*grown);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
    // What the node covers of each neighbour shows the node, not the neighbour.
    for (BaseNode* neighbour : {below, beside}) {
        const QRectF covered = grown->sceneBoundingRect().intersected(neighbour->view()->sceneBoundingRect());
        ASSERT_FALSE(covered.isEmpty()) << neighbour->name().toStdString();
        const QList<QGraphicsItem*> hits = graph->viewer()->scene()->items(covered.center(), Qt::IntersectsItemBoundingRect,
                                                                          Qt::DescendingOrder);
        ASSERT_FALSE(hits.isEmpty());
        EXPECT_EQ(hits.first()->topLevelItem(), grown) << neighbour->name().toStdString();
    }
    const QList<QGraphicsItem*> bottomUp = graph->viewer()->scene()->items(Qt::AscendingOrder);
    EXPECT_LT(bottomUp.indexOf(below->view()), bottomUp.indexOf(beside->view())) << "the neighbours keep their order";
}

} // namespace
} // namespace window_test
