// Node item geometry follows its ports, labels and embedded widgets.

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

#include "nodegraph/view/backdrop_node_item.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

// Builds node items, gives them ports, labels, widgets, an icon or a new name, and measures the
// positions and sizes that result. Tests on a bare NodeItem call draw_node after adding ports or
// widgets and before measuring, while set_name, set_icon, set_layout_direction and the graph-level
// calls in the last two tests are measured straight away, so those must lay the node out
// themselves. Port centres are reported in scene coordinates, so they are mapped back into the
// node before being compared with its edges. Only the backdrop test needs a scene of its own,
// because it has to find other nodes inside its area.
QPointF centreIn(const NodeItem& node, const PortItem* port)
{
    return node.mapFromScene(port->sceneCenter());
}

TEST(NodeItemGeometry, PortBoundingRectStartsAtTheOrigin)
{
    NodeItem node;
    PortItem* port = node.add_input(QStringLiteral("in"));
    EXPECT_EQ(port->boundingRect(), QRectF(0, 0, PortEnum::SIZE, PortEnum::SIZE));
    // The centre is half a port away from the origin on both axes; dividing by 2.0 keeps the
    // fraction should the size be an odd whole number.
    EXPECT_EQ(port->sceneCenter(), port->scenePos() + QPointF(PortEnum::SIZE / 2.0, PortEnum::SIZE / 2.0));
}

TEST(NodeItemGeometry, EachVisibleInputRowAddsOnePortHeight)
{
    NodeItem node(QStringLiteral("n"));
    node.draw_node();
    // Measured with the title alone, so the first input already has to add a full row rather than
    // use up spare room.
    double previous = node.height();
    for (int count = 1; count <= 3; ++count) {
        node.add_input(QStringLiteral("input_%1").arg(count));
        node.draw_node();
        // Each height is compared with the one before it, not with the start, so a failure names
        // the count at which a row was the wrong size.
        EXPECT_DOUBLE_EQ(node.height() - previous, PortEnum::SIZE) << count << " inputs";
        previous = node.height();
    }
    // A lower bound only: rows and title must both fit, while the padding around them is left
    // open.
    EXPECT_GE(node.height(), 3 * PortEnum::SIZE + node.textItem()->boundingRect().height());
}

TEST(NodeItemGeometry, InputsSitOnTheLeftEdgeAndOutputsOnTheRight)
{
    NodeItem node(QStringLiteral("n"));
    PortItem* in = node.add_input(QStringLiteral("in"));
    PortItem* out = node.add_output(QStringLiteral("out"));
    node.draw_node();
    // The centre lies on the edge, not the port's own side, so half of the port sticks out of the
    // node: its left side is at minus half of PortEnum::SIZE.
    EXPECT_DOUBLE_EQ(centreIn(node, in).x(), 0.0);
    EXPECT_DOUBLE_EQ(centreIn(node, out).x(), node.width());
    // Both rows start below the title band, and labels sit inside the node next to their port.
    EXPECT_GT(centreIn(node, in).y(), node.textItem()->boundingRect().height());
    QGraphicsSimpleTextItem* inLabel = node.labelOf(in);
    QGraphicsSimpleTextItem* outLabel = node.labelOf(out);
    EXPECT_GT(inLabel->x(), centreIn(node, in).x());
    // A label's x is its left end, so the width is added to find the end that faces the output
    // port.
    EXPECT_LT(outLabel->x() + outLabel->boundingRect().width(), centreIn(node, out).x());
}

TEST(NodeItemGeometry, HiddenPortsTakeNoRoomAndLoseTheirLabel)
{
    NodeItem node(QStringLiteral("n"));
    node.add_input(QStringLiteral("a"));
    PortItem* b = node.add_input(QStringLiteral("b"));
    node.draw_node();
    const double both = node.height();
    b->setVisible(false);
    // The layout is measured after a fresh draw; with two inputs and one of them hidden, exactly
    // one row must go.
    node.draw_node();
    EXPECT_DOUBLE_EQ(both - node.height(), PortEnum::SIZE);
    // Asked relative to the node, so whether the node itself is shown plays no part in the answer.
    EXPECT_FALSE(node.labelOf(b)->isVisibleTo(&node));
}

TEST(NodeItemGeometry, WidgetsAreStackedInOrderInsideTheNode)
{
    NodeItem node(QStringLiteral("n"));
    node.add_input(QStringLiteral("in"));
    node.add_output(QStringLiteral("out"));
    auto* first = new NodeLineEdit(&node, QStringLiteral("first"), QStringLiteral("First"));
    auto* second = new NodeLineEdit(&node, QStringLiteral("second"), QStringLiteral("Second"));
    node.add_widget(first);
    node.add_widget(second);
    node.draw_node();

    const QRectF body = node.boundingRect();
    for (NodeBaseWidget* widget : {static_cast<NodeBaseWidget*>(first), static_cast<NodeBaseWidget*>(second)}) {
        // The widget's rectangle is in its own coordinates and has to be moved into the node's
        // before the two can be compared.
        const QRectF placed = widget->mapRectToParent(widget->boundingRect());
        EXPECT_TRUE(body.contains(placed)) << widget->get_name().toStdString();
    }
    // The second may start at or below the end of the first, so a gap is allowed but an overlap is
    // not.
    EXPECT_GE(second->y(), first->y() + first->boundingRect().height());
    // Fatal on purpose: the next lines index the list and would read past its end if an entry were
    // absent.
    ASSERT_EQ(node.widgets().size(), 2);
    EXPECT_EQ(node.widgets()[0].first, QStringLiteral("first"));
    EXPECT_EQ(node.widgets()[1].first, QStringLiteral("second"));
}

TEST(NodeItemGeometry, WidgetOrderCanBeChangedWithoutRemakingWidgets)
{
    NodeItem node(QStringLiteral("n"));
    for (const char* name : {"a", "b", "c", "d"}) {
        node.add_widget(new NodeLineEdit(&node, QString::fromLatin1(name), QString::fromLatin1(name)));
    }
    NodeBaseWidget* c = node.get_widget(QStringLiteral("c"));
    // The names given come first in the order given, an unknown name is skipped, and widgets left
    // out follow in their old order: c and a lead, then b and d.
    node.set_widget_order({QStringLiteral("c"), QStringLiteral("missing"), QStringLiteral("a")});
    node.draw_node();
    QStringList order;
    for (const auto& entry : node.widgets()) {
        order.append(entry.first);
    }
    EXPECT_EQ(order, (QStringList{"c", "a", "b", "d"}));
    // The same pointer as before the reordering shows that the widget was moved, not replaced.
    EXPECT_EQ(node.get_widget(QStringLiteral("c")), c);
    EXPECT_LT(c->y(), node.get_widget(QStringLiteral("a"))->y());
}

TEST(NodeItemGeometry, AnIconSitsBeforeTheTitleAndMakesRoomForItself)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("badge.png"));
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // The icon is read from this file, so without it the checks below would say nothing about the
    // layout.
    ASSERT_TRUE(picture.save(path));

    NodeItem node(QStringLiteral("A titled node"));
    node.add_input(QStringLiteral("in"));
    node.draw_node();
    const double plain = node.width();
    node.set_icon(path);
    EXPECT_EQ(node.icon(), path);
    EXPECT_TRUE(node.iconItem()->isVisibleTo(&node));
    EXPECT_LE(node.iconItem()->x() + node.iconItem()->boundingRect().width(), node.textItem()->x());
    // Not strictly greater, since the node may already be wide enough to take the icon.
    EXPECT_GE(node.width(), plain);

    // An empty path takes the icon away by hiding its item; the item itself stays and can still be
    // queried.
    node.set_icon(QString());
    EXPECT_FALSE(node.iconItem()->isVisibleTo(&node));
}

TEST(NodeItemGeometry, ABackdropKeepsItsSizeAndFindsTheNodesInside)
{
    QGraphicsScene scene;
    BackdropNodeItem backdrop(QStringLiteral("group"));
    backdrop.set_width(400);
    backdrop.set_height(300);
    backdrop.draw_node();
    // Drawing must leave the size set by hand alone, although the backdrop has no content that
    // would ask for 400 by 300.
    EXPECT_EQ(backdrop.boundingRect(), QRectF(0, 0, 400, 300));
    scene.addItem(&backdrop);
    NodeItem inside(QStringLiteral("inside"));
    NodeItem outside(QStringLiteral("outside"));
    inside.draw_node();
    outside.draw_node();
    // With the backdrop at the origin, (40, 60) falls within its 400 by 300, while x = 900 is well
    // past its right edge. The backdrop must not list itself either.
    inside.setPos(40, 60);
    outside.setPos(900, 60);
    scene.addItem(&inside);
    scene.addItem(&outside);
    EXPECT_EQ(backdrop.get_nodes(), QList<AbstractNodeItem*>{&inside});
    // A scene deletes the items it still holds, but these live on the stack; taking them out gives
    // ownership back to the test.
    scene.removeItem(&inside);
    scene.removeItem(&outside);
    scene.removeItem(&backdrop);
}

TEST(NodeItemGeometry, ALongTitleWidensTheNode)
{
    NodeItem node(QStringLiteral("n"));
    node.draw_node();
    const double narrow = node.width();
    node.set_name(QStringLiteral("A rather long node title that needs room"));
    EXPECT_GT(node.width(), narrow);
    EXPECT_GE(node.width(), node.textItem()->boundingRect().width());
}

TEST(NodeItemGeometry, VerticalLayoutPutsInputsOnTopAndOutputsBelow)
{
    NodeItem node(QStringLiteral("n"));
    PortItem* in = node.add_input(QStringLiteral("in"));
    PortItem* out = node.add_output(QStringLiteral("out"));
    node.set_layout_direction(LayoutDirectionEnum::VERTICAL);
    // The centres now lie on the top and bottom edges, the same rule as for left and right in the
    // horizontal layout, and the labels are hidden.
    EXPECT_DOUBLE_EQ(centreIn(node, in).y(), 0.0);
    EXPECT_DOUBLE_EQ(centreIn(node, out).y(), node.height());
    EXPECT_FALSE(node.labelOf(in)->isVisibleTo(&node));
}

TEST_F(ViewTest, ModelPortsAndWidgetsShapeTheNodeView)
{
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {0, 0});
    NodeItem* item = sink->view();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->inputs().size(), 2);
    EXPECT_EQ(item->outputs().size(), 1);
    const double before = item->height();
    sink->add_input(QStringLiteral("extra"));
    // Adding a port to the model must reach the view and lay it out again in the same call, as
    // nothing here draws the item.
    EXPECT_DOUBLE_EQ(item->height() - before, PortEnum::SIZE);
    EXPECT_EQ(sink->get_input(QStringLiteral("extra"))->view(), item->inputs().last());

    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {300, 0});
    NodeBaseWidget* value = source->get_widget(QStringLiteral("value"));
    ASSERT_NE(value, nullptr);
    // The way back from an embedded widget to the node item that holds it.
    EXPECT_EQ(NodeItem::owning(value), source->view());
    EXPECT_GE(source->view()->width(), value->boundingRect().width());
}

TEST_F(ViewTest, RemovingAWidgetTakesItOffTheNodeAndTheSceneAndShrinksTheNode)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    NodeItem* item = source->view();
    // Kept so that the height after the removal can be checked for an exact return, not just for
    // some shrinking.
    const double withOne = item->height();
    source->add_text_input(QStringLiteral("extra"), QStringLiteral("Extra"), QStringLiteral("x"));
    ASSERT_GT(item->height(), withOne);
    // A QPointer turns null when its object is destroyed, which lets the end of the test see the
    // deletion without touching freed memory.
    QPointer<NodeBaseWidget> extra = source->get_widget(QStringLiteral("extra"));
    ASSERT_TRUE(extra);

    EXPECT_TRUE(source->nodeView()->removeEmbeddedWidget(QStringLiteral("extra")));
    EXPECT_EQ(source->get_widget(QStringLiteral("extra")), nullptr);
    EXPECT_EQ(source->widgets(), QStringList{QStringLiteral("value")});
    // The widget has left the scene but still exists at this point, since its deletion is
    // deferred; that is why it can be asked.
    EXPECT_EQ(extra->scene(), nullptr);
    EXPECT_DOUBLE_EQ(item->height(), withOne);
    // The property is the node's business: it stays until the node removes it.
    EXPECT_TRUE(source->has_property(QStringLiteral("extra")));
    // Removing the same name twice, or one that was not there, reports false and changes nothing
    // that is checked here.
    EXPECT_FALSE(source->nodeView()->removeEmbeddedWidget(QStringLiteral("extra")));
    EXPECT_FALSE(item->remove_widget(QStringLiteral("missing")));

    // Deferred deletions wait for the event loop, which does not run here, so they are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(extra.isNull());
}

} // namespace
} // namespace nodegraph::viewtest
