// A function node's badges beside its title: in place when the node is just added, and the title
// centred after an edit made far out.

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include "core/badge_icons/badge_icons.hpp"

#include <QGraphicsSvgItem>
#include <QTemporaryDir>

#include <string>

namespace window_test {
namespace {

using nodegraph::BaseNode;
using nodegraph::NodeItem;

TEST_F(NodeFitTest, ALoadedFunctionNodeEditedFarOutHasItsTitleCentredWhenDrawnAgain)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::NodeViewer* viewer = graph->viewer();
    const QString linspace = kinds().filter(QStringLiteral("linspace")).value(0);
    ASSERT_FALSE(linspace.isEmpty());
    const QString id = graph->create_node(linspace, {}, false, QPointF(0, 0))->id();
    pump();
    // Loaded, a node has its status picture as the session names it (the badge shows instead).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titled.json"));
    graph->save_session(path);
    graph->load_session(path);
    pump(50); // drawn in full once
    BaseNode* node = graph->get_node_by_id(id);
    ASSERT_NE(node, nullptr);
    NodeItem* item = node->view();
    const auto titleOffCentre = [item] {
        const QRectF title = item->textItem()->mapRectToParent(item->textItem()->boundingRect());
        return title.center().x() - item->boundingRect().center().x();
    };
    EXPECT_NEAR(titleOffCentre(), 0.0, 0.5);

    // Far out, an edit leaves its layout for when it is drawn in full again.
    viewer->resetTransform();
    viewer->scale(0.05, 0.05);
    viewer->centerOn(item);
    ASSERT_TRUE(waitFor([&] { return item->proxyMode(); }));
    node->set_property(QStringLiteral("stop"), std::string("2.5"));
    EXPECT_TRUE(item->layoutPending());
    viewer->resetTransform();
    viewer->centerOn(item);
    ASSERT_TRUE(waitFor([&] { return !item->proxyMode() && !item->layoutPending(); }));
    EXPECT_FALSE(item->iconItem()->isVisible()) << "no raster picture beside the badge";
    EXPECT_NEAR(titleOffCentre(), 0.0, 0.5) << "laid out as if the raster picture stood beside the title";
}

TEST_F(NodeFitTest, ANodeJustAddedHasItsBadgesBesideItsTitle)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    const QString linspace = kinds().filter(QStringLiteral("linspace")).value(0);
    ASSERT_FALSE(linspace.isEmpty());
    BaseNode* node = graph->create_node(linspace, {}, true, QPointF(0, 0));
    pump();
    NodeItem* item = node->view();
    const auto middle = [item](const QGraphicsItem* part) {
        return item->mapRectFromItem(part, part->boundingRect()).center().y();
    };
    const QGraphicsItem* status = plexora::badges::getStatusVectorIcon(item);
    const QGraphicsItem* info = plexora::badges::getInfoVectorIcon(item);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_NEAR(middle(info), middle(item->textItem()), 0.5);
    EXPECT_NEAR(middle(status), middle(item->textItem()), 1.5);
    // Where every later layout puts them: nothing moves when the node is laid out again.
    const QPointF statusAt = status->pos();
    const QPointF infoAt = info->pos();
    item->draw_node();
    EXPECT_EQ(info->pos(), infoAt);
    EXPECT_EQ(status->pos(), statusAt) << "the status badge stayed where the title stood before the first layout";
}

} // namespace
} // namespace window_test
