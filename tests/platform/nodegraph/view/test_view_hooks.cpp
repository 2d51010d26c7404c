// The view operations run through hook slots that start with the framework's own behaviour and
// can be replaced while the replacement keeps, and delegates to, the previous one.

#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "nodegraph/view/node_scene.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

/// Puts every slot a test touched back to the framework's own behaviour.
class HookTest : public ViewTest {
protected:
    // The slots are reached through static functions, so a replacement would stay in place for
    // later tests, and several of the lambdas here capture locals by reference that end with the
    // test body. TearDown also runs after a failed ASSERT. A test that replaces a further shared
    // slot needs a line here.
    void TearDown() override
    {
        auto& item = NodeItem::hooks();
        item.paint.restoreDefault();
        item.calcSizeHorizontal.restoreDefault();
        NodeViewer::hooks().mousePressEvent.restoreDefault();
        NodeViewer::hooks().sceneMousePressEvent.restoreDefault();
        PipeItem::hooks().drawPath.restoreDefault();
        NodeLineEdit::hooks().build.restoreDefault();
        // The base teardown comes after the slots are back, so anything it still paints or sends
        // cannot reach a lambda whose captured locals are gone.
        ViewTest::TearDown();
    }
};

// Reads the shared slots without a view or fixture. Within one process it therefore holds only if
// the tests run before it have put their replacements back.
TEST(ViewHooks, EverySlotStartsWithTheFrameworksOwnBehaviour)
{
    const auto& item = NodeItem::hooks();
    const auto& viewer = NodeViewer::hooks();
    const std::vector<std::pair<const char*, bool>> defaults{
        {"paint", item.paint.isDefault()},
        {"drawNode", item.drawNode.isDefault()},
        {"drawNodeHorizontal", item.drawNodeHorizontal.isDefault()},
        {"calcSizeHorizontal", item.calcSizeHorizontal.isDefault()},
        {"alignWidgetsHorizontal", item.alignWidgetsHorizontal.isDefault()},
        {"alignWidgetsVertical", item.alignWidgetsVertical.isDefault()},
        {"setProxyMode", item.setProxyMode.isDefault()},
        {"autoSwitchMode", item.autoSwitchMode.isDefault()},
        {"setIcon", item.setIcon.isDefault()},
        {"mousePressEvent", viewer.mousePressEvent.isDefault()},
        {"mouseMoveEvent", viewer.mouseMoveEvent.isDefault()},
        {"mouseReleaseEvent", viewer.mouseReleaseEvent.isDefault()},
        {"sceneMousePressEvent", viewer.sceneMousePressEvent.isDefault()},
        {"sceneMouseReleaseEvent", viewer.sceneMouseReleaseEvent.isDefault()},
        {"keyPressEvent", viewer.keyPressEvent.isDefault()},
        {"resizeEvent", viewer.resizeEvent.isDefault()},
        {"useOpenGL", viewer.useOpenGL.isDefault()},
        {"focusOutEvent", viewer.focusOutEvent.isDefault()},
        {"drawPath", PipeItem::hooks().drawPath.isDefault()},
        {"groupBox.init", NodeGroupBox::hooks().init.isDefault()},
        {"groupBox.setTitle", NodeGroupBox::hooks().setTitle.isDefault()},
        {"groupBox.setTitleAlign", NodeGroupBox::hooks().setTitleAlign.isDefault()},
        {"lineEdit.build", NodeLineEdit::hooks().build.isDefault()},
    };
    // EXPECT with the name attached lets one run list every slot that is not at its default,
    // instead of stopping at the first.
    for (const auto& [name, isDefault] : defaults) {
        EXPECT_TRUE(isDefault) << name;
    }
}

TEST_F(HookTest, AReplacedSizeCalculationDelegatesToTheOldOneAndIsUsedByDrawNode)
{
    NodeItem node(QStringLiteral("A node with a title wider than the narrowest node"));
    node.add_input(QStringLiteral("in"));
    node.draw_node();
    const double ownWidth = node.width();

    // The slot's content is copied out before the replacement goes in. Asking the slot for
    // current() inside the lambda would return the lambda itself and recurse without end.
    auto previous = NodeItem::hooks().calcSizeHorizontal.current();
    NodeItem::hooks().calcSizeHorizontal.replace([previous](NodeItem& item) {
        const QSizeF size = previous(item);
        return QSizeF(size.width() + 50.0, size.height());
    });
    node.draw_node();
    EXPECT_DOUBLE_EQ(node.width(), ownWidth + 50.0);

    // The added 50 must not stick to the item: an own width of 300 reads 350 while replaced and
    // exactly 300 again after the next draw, because each draw works the size out afresh.
    NodeItem::hooks().calcSizeHorizontal.restoreDefault();
    node.draw_node();
    EXPECT_DOUBLE_EQ(node.width(), ownWidth);
}

TEST_F(HookTest, PaintingGoesThroughTheReplacedPaintWhichKeepsTheFrameworksDrawing)
{
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {0, 0});
    int calls = 0;
    auto previous = NodeItem::hooks().paint.current();
    NodeItem::hooks().paint.replace(
        [previous, &calls](NodeItem& item, QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
            previous(item, painter, option, widget);
            ++calls;
        });
    const QRectF area = sink->view()->sceneBoundingRect();
    // One pixel per scene unit, apart from rounding to whole pixels. RGB32 pixels read back as
    // opaque, as QColor::rgb() does, so the two can be compared directly.
    QImage image(area.size().toSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Filling it makes the colour check below depend on what
    // was painted.
    image.fill(Qt::black);
    QPainter painter(&image);
    viewer->scene()->render(&painter, QRectF(QPointF(), area.size()), area);
    // The painter has to let go of the image before its pixels are read.
    painter.end();
    // A lower bound, as the test does not depend on how often the scene paints the item for one
    // render.
    EXPECT_GE(calls, 1);
    // The framework's body colour is there: the old paint ran. Its bottom strip is plain body.
    const QRgb body = NodeEnum::COLOR.toColor().rgb();
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() - 3), body);
}

TEST_F(HookTest, APerItemDrawNodeReplacementLeavesOtherItemsAlone)
{
    NodeItem first(QStringLiteral("first"));
    NodeItem second(QStringLiteral("second"));
    int wrapped = 0;
    auto previous = first.drawNodeHook().current();
    // This slot belongs to the one item, unlike those behind NodeItem::hooks(), so it goes with
    // the item and TearDown has nothing to restore.
    first.drawNodeHook().replace([previous, &wrapped](NodeItem& item) {
        previous(item);
        ++wrapped;
    });
    first.draw_node();
    second.draw_node();
    // Both items were drawn after the replacement, so a slot shared between them would have
    // counted 2.
    EXPECT_EQ(wrapped, 1);
    EXPECT_TRUE(second.drawNodeHook().isDefault());
    EXPECT_GT(first.width(), 0.0);
}

TEST_F(HookTest, AReplacedViewerPressSeesTheEventAndCanDelegate)
{
    QList<Qt::MouseButton> seen;
    auto previous = NodeViewer::hooks().mousePressEvent.current();
    // The button is noted before delegating, and comparing the whole list below also shows that
    // the slot ran exactly once for one press.
    NodeViewer::hooks().mousePressEvent.replace([previous, &seen](NodeViewer& view, QMouseEvent* event) {
        seen.append(event->button());
        previous(view, event);
    });
    mouse(QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(seen, QList<Qt::MouseButton>{Qt::RightButton});
    EXPECT_TRUE(viewer->RMB_state) << "the framework's own press ran";
    // The release goes through the default slot and clears the state the press set. Its last
    // argument is what is still held, hence no button.
    mouse(QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(viewer->RMB_state);
}

TEST_F(HookTest, AReplacedScenePressCanSkipTheFrameworksConnectionDrag)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {320, 40});
    int scenePresses = 0;
    // No previous behaviour is kept or called, so the press ends in this lambda. The drag below
    // would otherwise connect the two ports.
    NodeViewer::hooks().sceneMousePressEvent.replace(
        [&scenePresses](NodeViewer&, QGraphicsSceneMouseEvent*) { ++scenePresses; });
    drag(viewPos(source->get_output(QStringLiteral("out"))), viewPos(sink->get_input(QStringLiteral("in"))));
    EXPECT_EQ(scenePresses, 1);
    EXPECT_TRUE(sink->get_input(QStringLiteral("in"))->connected_ports().empty());
}

TEST_F(HookTest, AReplacedPipePathIsUsedForEveryRedraw)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {320, 40});
    QList<QPair<PortItem*, PortItem*>> calls;
    auto previous = PipeItem::hooks().drawPath.current();
    PipeItem::hooks().drawPath.replace(
        [previous, &calls](PipeItem& pipe, PortItem* start, PortItem* end, std::optional<QPointF> cursor) {
            calls.append(qMakePair(start, end));
            previous(pipe, start, end, cursor);
        });
    Port* out = source->get_output(QStringLiteral("out"));
    out->connect_to(sink->get_input(QStringLiteral("in")));
    // Fatal on failure, because last() must not be called on an empty list.
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last().first, out->view()) << "a finished pipe is drawn from its output";
    // Forgets the calls made while connecting, so that the next check counts just those caused by
    // the move.
    calls.clear();
    sink->set_pos(400, 80);
    EXPECT_FALSE(calls.isEmpty()) << "moving a node redraws its pipes through the slot";
    // The replacement computes no path itself, so a filled one shows that the delegated call did
    // the drawing.
    EXPECT_FALSE(out->view()->connected_pipes().first()->path().isEmpty());
}

TEST_F(HookTest, AReplacedWidgetBuildAppliesToWidgetsMadeByNodes)
{
    auto previous = NodeLineEdit::hooks().build.current();
    NodeLineEdit::hooks().build.replace([previous](NodeLineEdit& widget, const NodeLineEdit::Args& args) {
        // The previous build has to come first: it makes the line edit that the next line
        // dereferences.
        previous(widget, args);
        widget.lineEdit()->setObjectName(QStringLiteral("adjusted"));
    });
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    // The cast is unchecked and relies on the source node's "value" widget being a NodeLineEdit.
    auto* edit = static_cast<NodeLineEdit*>(source->get_widget(QStringLiteral("value")));
    // The build runs when the input is made.
    edit->make();
    ASSERT_NE(edit->lineEdit(), nullptr);
    EXPECT_EQ(edit->lineEdit()->objectName(), QStringLiteral("adjusted"));
    EXPECT_EQ(edit->get_value(), QVariant(QStringLiteral("1"))) << "the framework's build still ran";
}

} // namespace
} // namespace nodegraph::viewtest
