// Node item sizes and widget placement, label re-hiding, and the proxy-mode switch.

#include "canvas_fixture.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/canvas_patches/canvas_patches.hpp"
#include "core/canvas_patches/node_item_layout.hpp"

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QTemporaryDir>

namespace canvastest {
namespace {

using namespace plexora::canvas;

// A 22 by 22 port. The arguments are ordered by how often the cases vary them, which is not the
// field order of PortMeasure: port(50, false) hides the label, port(40, true, false) the whole
// port.
PortMeasure port(double labelWidth, bool labelVisible = true, bool visible = true)
{
    return PortMeasure{visible, 22.0, 22.0, labelVisible, labelWidth};
}

TEST(NodeSize, HorizontalSizeExamples)
{
    struct Case {
        const char* what;
        HorizontalMeasures measures;
        double width;
        double height;
    };
    // Widths, traced: two labelled sides give 2 * (63 + 6) + 120 = 258, inputs only 53 + 6 + 120 +
    // 10 = 189, outputs only 10 + 100 + 6 + 43 = 159, and a lone widget 10 + 100 + 10 = 120.
    // Heights equal the tallest column, plus 4 if there is a widget, times 1.05: 22 * 1.05 = 23.1,
    // (60 + 4) * 1.05 = 67.2 and (22 + 4) * 1.05 = 27.3.
    const std::vector<Case> cases = {
        {"one input, no widgets", {80, 20, {port(40)}, {}, {}}, 102.0, 23.1},
        // A centred widget clears the wider label column by 6 on both sides: label reach 11 + 2 + 50.
        {"labels on both sides and a widget", {80, 20, {port(40), port(30)}, {port(50)}, {QSizeF(120, 60)}}, 258.0, 67.2},
        {"no output labels", {80, 20, {port(40), port(30)}, {port(50, false)}, {QSizeF(120, 60)}}, 238.0, 67.2},
        // Right-aligned 10 in from the edge, 6 clear of the input labels.
        {"inputs only", {40, 20, {port(40)}, {}, {QSizeF(120, 60)}}, 189.0, 67.2},
        // Left-aligned 10 in from the edge, 6 clear of the output labels.
        {"outputs only", {40, 20, {}, {port(30)}, {QSizeF(100, 20)}}, 159.0, 27.3},
        {"a widget and no ports", {40, 20, {}, {}, {QSizeF(100, 20)}}, 120.0, 25.2},
        {"a wide title wins", {300, 20, {port(40)}, {}, {QSizeF(120, 60)}}, 300.0, 67.2},
        {"hidden ports count nowhere", {80, 20, {port(40, true, false), port(10)}, {}, {}}, 102.0, 23.1},
    };
    for (const Case& c : cases) {
        const QSizeF size = horizontalNodeSize(c.measures);
        EXPECT_DOUBLE_EQ(size.width(), c.width) << c.what;
        // Compared with a tolerance because the factor 1.05 has no exact binary form.
        EXPECT_NEAR(size.height(), c.height, 1e-9) << c.what;
    }
}

TEST(NodeSize, VerticalStackAndHorizontalPlacement)
{
    // Three heights and two gaps of 1 make a stack of 92. Centred on 100 it starts at 100 - 46 =
    // 54, then 54 + 20 + 1 = 75 and 75 + 30 + 1 = 106.
    const std::vector<double> tops = verticalWidgetTops(100.0, 0.0, {20, 30, 40});
    EXPECT_EQ(tops, (std::vector<double>{54, 75, 106}));
    EXPECT_EQ(verticalWidgetTops(100.0, 0.0, {20}), std::vector<double>{90});

    const HorizontalPlacement left = horizontalWidgetPlacement(0, 200, 100, 50, false, false);
    EXPECT_EQ(left.x, 10);
    EXPECT_EQ(left.align, QStringLiteral("left"));
    // The first flag alone moves the widget to the right edge, 200 - 50 - 10 = 140. With both
    // flags set it is centred on 100, at 100 - 25 = 75.
    const HorizontalPlacement right = horizontalWidgetPlacement(0, 200, 100, 50, true, false);
    EXPECT_EQ(right.x, 140);
    EXPECT_EQ(right.align, QStringLiteral("right"));
    const HorizontalPlacement centre = horizontalWidgetPlacement(0, 200, 100, 50, true, true);
    EXPECT_EQ(centre.x, 75);
    EXPECT_EQ(centre.align, QStringLiteral("center"));
}

class NodeItemPatches : public GraphTest {};

TEST_F(NodeItemPatches, LabelSyncHidesWhatMustStayHidden)
{
    nodegraph::BaseNode* node = make(TwoInNode::nodeType(), QStringLiteral("n"));
    nodegraph::NodeItem* item = node->view();
    // Pairs of a port and its label. This is a reference to the item's own list, so later changes
    // show through it.
    const auto& inputs = item->inputItems();
    ASSERT_EQ(inputs.size(), 2);
    nodegraph::PortItem* forced = inputs[0].first;
    nodegraph::PortItem* plain = inputs[1].first;
    forced->setForceHidden(true);
    // The redraw must not bring the forced port or its label back, while the second label has to
    // stay visible.
    item->draw_node();
    EXPECT_FALSE(forced->isVisible());
    EXPECT_FALSE(inputs[0].second->isVisible());
    EXPECT_TRUE(inputs[1].second->isVisible());

    // Switching the name off concerns the label alone, so port and label are checked separately.
    plain->set_display_name(false);
    syncHiddenInputPortLabels(item);
    EXPECT_TRUE(plain->isVisible()) << "the port stays";
    EXPECT_FALSE(inputs[1].second->isVisible()) << "its label goes";

    // Switched on again so that the invisible port is the sole reason left for hiding the label.
    plain->set_display_name(true);
    plain->setVisible(false);
    syncHiddenInputPortLabels(item);
    EXPECT_FALSE(inputs[1].second->isVisible());
    // A null item is accepted and ignored.
    syncHiddenInputPortLabels(nullptr);
}

TEST_F(NodeItemPatches, ANodeThatGrowsOverItsNeighboursComesAboveThemExceptWhileAGraphIsBuilt)
{
    // Bottom to top: the growing node, two neighbours below it, one far away.
    nodegraph::BaseNode* grower = make(BareNode::nodeType(), QStringLiteral("grower"), {0, 0});
    // Nodes made later lie on top, so the order of creation gives the starting stack.
    nodegraph::BaseNode* lower = make(BareNode::nodeType(), QStringLiteral("lower"), {0, 150});
    nodegraph::BaseNode* upper = make(BareNode::nodeType(), QStringLiteral("upper"), {40, 300});
    nodegraph::BaseNode* far = make(BareNode::nodeType(), QStringLiteral("far"), {4000, 0});
    auto stackedFromTop = [&] {
        // Qt's own order of the nodes over the whole area, top first.
        QStringList names;
        // The query also returns ports, labels and widgets. The cast keeps the node items and
        // leaves Qt's order as it is.
        for (QGraphicsItem* item : viewer->scene()->items(QRectF(-100, -100, 5000, 2000), Qt::IntersectsItemBoundingRect,
                                                          Qt::DescendingOrder)) {
            if (auto* node = dynamic_cast<nodegraph::AbstractNodeItem*>(item))
                names.append(node->node()->name());
        }
        return names;
    };
    // Rows are named after the current widget count, so a second call goes on without repeating a
    // name: 12 rows use 0 to 11, and the next two are 12 and 13.
    auto grow = [](nodegraph::BaseNode* node, int rows) {
        for (int i = 0; i < rows; ++i)
            node->add_text_input(QStringLiteral("row %1").arg(node->widgets().size()));
        node->view()->draw_node();
    };
    const QStringList before{"far", "upper", "lower", "grower"};
    ASSERT_EQ(stackedFromTop(), before);
    // Start without an overlap, so that the later one is caused by growing.
    ASSERT_FALSE(grower->view()->sceneBoundingRect().intersects(lower->view()->sceneBoundingRect()));

    {
        // While a graph is built, nobody saw the node's earlier size: the order stays.
        const nodegraph::GraphWork building(nullptr);
        // The GraphWork object lives to the end of this block, so this growth counts as part of
        // building and the one further down does not.
        grow(grower, 12);
    }
    // Confirms that the node now covers a neighbour. Without this, the unchanged order below could
    // simply mean that nothing overlapped.
    ASSERT_TRUE(grower->view()->sceneBoundingRect().intersects(upper->view()->sceneBoundingRect()));
    EXPECT_EQ(stackedFromTop(), before);

    grow(grower, 2);
    EXPECT_EQ(stackedFromTop(), (QStringList{"far", "grower", "upper", "lower"}))
        << "above the neighbours it covers, which keep their order; the far node stays on top";
    // The stored stack order has to agree with what the scene reported: lower, upper, grower, far
    // from bottom to top.
    EXPECT_LT(upper->view()->stackOrder(), grower->view()->stackOrder());
    EXPECT_LT(lower->view()->stackOrder(), upper->view()->stackOrder());
    EXPECT_LT(grower->view()->stackOrder(), far->view()->stackOrder());
}

TEST_F(NodeItemPatches, ProxySwitchHasHysteresisAndIsDeferred)
{
    nodegraph::BaseNode* node = make(TwoInNode::nodeType(), QStringLiteral("n"));
    nodegraph::NodeItem* item = node->view();
    const double width = item->boundingRect().width();
    // Scales the view so that the item is exactly the given number of pixels wide, then asks for
    // the switch directly without waiting for a paint. An item 100 wide shown at 59.4 gets a scale
    // of 0.594.
    auto showAt = [&](double onScreen) {
        const double scale = onScreen / width;
        viewer->setTransform(QTransform::fromScale(scale, scale));
        item->auto_switch_mode();
    };
    ASSERT_FALSE(item->proxyMode());
    // The limits lie 15 percent either side of 70: 70 * 0.85 = 59.5 and 70 * 1.15 = 80.5. Between
    // them the current mode stays, so small zoom changes do not make the node flicker.
    showAt(59.5);
    EXPECT_FALSE(item->proxySwitchPending()) << "59.5 stays full";
    showAt(59.4);
    EXPECT_TRUE(item->proxySwitchPending());
    EXPECT_FALSE(item->proxyMode()) << "never inside the paint";
    // Asks once more while a switch is already waiting. The result must still be one completed
    // change to proxy mode.
    showAt(59.0);
    // The waiting switch is carried out by the event loop, so the mode changes here and not inside
    // showAt.
    QApplication::processEvents();
    EXPECT_TRUE(item->proxyMode());
    EXPECT_FALSE(item->proxySwitchPending());

    showAt(80.4);
    EXPECT_FALSE(item->proxySwitchPending()) << "80.4 stays proxy";
    showAt(80.5);
    EXPECT_TRUE(item->proxySwitchPending());
    QApplication::processEvents();
    EXPECT_FALSE(item->proxyMode());

    item->setProxyModeThreshold(0.0);
    showAt(59.4);
    EXPECT_TRUE(item->proxySwitchPending()) << "a threshold of 0 counts as 70";
    // The node goes away while its switch is still waiting. Processing events afterwards checks
    // that the queued work copes with that.
    graph->delete_node(node, false);
    QApplication::processEvents();
}

TEST_F(NodeItemPatches, LeavingProxyModeKeepsForceHiddenWidgetsAndTheRasterIconHidden)
{
    nodegraph::BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    node->add_text_input(QStringLiteral("shown"));
    node->add_text_input(QStringLiteral("collapsed"));
    nodegraph::NodeItem* item = node->view();
    nodegraph::NodeBaseWidget* collapsed = node->get_widget(QStringLiteral("collapsed"));
    collapsed->setForceHidden(true);
    // The flag above records that the widget must stay hidden, and this hides it now. Leaving
    // proxy mode has to respect the flag when it shows the widgets again.
    collapsed->setVisible(false);

    // The badge has to be there before set_icon, which is then expected to keep the raster icon
    // hidden.
    ASSERT_NE(plexora::badges::setStatusVectorIcon(item, plexora::badges::iconStale()), nullptr);
    QTemporaryDir dir;
    const QString icon = dir.filePath(QStringLiteral("icon.png"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    ASSERT_TRUE(pixmap.save(icon));
    item->set_icon(icon);
    EXPECT_FALSE(item->iconItem()->isVisible()) << "the badge takes the raster icon's place";

    // Called directly, the switch takes effect at once, so no events need processing between the
    // two calls.
    item->set_proxy_mode(true);
    item->set_proxy_mode(false);
    // The ordinary widget must come back. Otherwise the checks below would also pass if nothing
    // were restored at all.
    EXPECT_TRUE(node->get_widget(QStringLiteral("shown"))->isVisible());
    EXPECT_FALSE(collapsed->isVisible());
    // The embedded widget has its own visibility apart from the item that holds it, so both are
    // checked.
    EXPECT_FALSE(collapsed->widget()->isVisible());
    EXPECT_FALSE(item->iconItem()->isVisible());
}

} // namespace
} // namespace canvastest
