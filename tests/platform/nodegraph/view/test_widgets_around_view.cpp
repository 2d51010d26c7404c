// The widgets around the view are tended between frames: those just beyond its edges are
// embedded before a pan brings them in, those well out of view are given back, and a frame
// itself neither makes nor gives back the widgets of nodes it does not draw.

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <functional>
#include <vector>

#include "nodegraph/widgets/node_base_widget.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

class WidgetsAroundViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        viewer->resetTransform();
        // A row of nodes, a view and a half wide apart from each other's left edges.
        for (int i = 0; i < 12; ++i)
            nodes.push_back(make(SourceNode::nodeType(), QStringLiteral("source %1").arg(i), {i * 300.0, 0.0}));
        // Drawn once each, as a user looking along the row draws them, then left far behind.
        for (BaseNode* node : nodes)
            showAround(node->view()->sceneBoundingRect().center());
        showAround({-20000, 0});
        ASSERT_TRUE(waitFor([this] { return embeddedCount() == 0; })) << "far out of view, every widget is given back";
    }

    NodeBaseWidget* field(int node) const { return nodes[node]->get_widget(QStringLiteral("value")); }
    int embeddedCount() const
    {
        int count = 0;
        for (int i = 0; i < int(nodes.size()); ++i)
            count += field(i)->isEmbedded() ? 1 : 0;
        return count;
    }
    /// Shows `centre` in the view's middle and paints one frame.
    void showAround(QPointF centre)
    {
        viewer->centerOn(centre);
        viewer->viewport()->repaint();
    }
    /// Puts the view's right edge `gap` view pixels left of node `node`'s left edge and paints
    /// one frame.
    void showEndingBefore(int node, double gap)
    {
        const QRectF box = nodes[node]->view()->sceneBoundingRect();
        const double halfWidth = viewer->viewport()->width() / 2.0;
        showAround({box.left() - gap - halfWidth, box.center().y()});
    }
    QRectF shown() const { return viewer->mapToScene(viewer->viewport()->rect()).boundingRect(); }
    bool waitFor(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(5000);
        while (!condition() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    std::vector<BaseNode*> nodes;
};

TEST_F(WidgetsAroundViewTest, WidgetsJustBeyondTheViewAreEmbeddedBetweenFramesAndThoseFarBeyondAreNot)
{
    const int width = viewer->viewport()->width();
    // Node 6 begins a twentieth of the view past its right edge, well inside the reach of what
    // is embedded ahead (an eighth); node 8 lies past the quarter, where widgets are given back.
    showEndingBefore(6, width / 20.0);
    ASSERT_FALSE(nodes[6]->view()->sceneBoundingRect().intersects(shown())) << "node 6 is not drawn";
    ASSERT_TRUE(nodes[5]->view()->sceneBoundingRect().intersects(shown()));
    EXPECT_TRUE(field(5)->isEmbedded()) << "the frame embeds what it draws";
    EXPECT_FALSE(field(6)->isEmbedded()) << "and nothing else";
    EXPECT_TRUE(waitFor([this] { return field(6)->isEmbedded(); })) << "a pan to the right finds node 6 made";
    // Everything left to tend is done.
    for (int turn = 0; turn < 20; ++turn)
        QApplication::processEvents();
    const QRectF reach = shown().adjusted(-shown().width() / 8, 0, shown().width() / 8, 0);
    for (int i = 0; i < int(nodes.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(field(i)->isEmbedded(), field(i)->sceneBoundingRect().intersects(reach));
    }
    EXPECT_FALSE(field(8)->isEmbedded());
}

TEST_F(WidgetsAroundViewTest, AFrameGivesNothingBackAndTheWidgetsWellOutOfViewAreGivenBackAfterIt)
{
    showEndingBefore(6, 0);
    ASSERT_TRUE(waitFor([this] { return field(5)->isEmbedded() && field(6)->isEmbedded(); }));
    std::vector<int> embedded;
    for (int i = 0; i < int(nodes.size()); ++i)
        if (field(i)->isEmbedded())
            embedded.push_back(i);
    // A view and a half to the left: nodes 4 to 6 are well out of view.
    showAround(shown().center() - QPointF(1.5 * shown().width(), 0));
    for (int i : embedded)
        EXPECT_TRUE(field(i)->isEmbedded()) << i << ": the frame itself gives back nothing";
    EXPECT_TRUE(waitFor([this] { return !field(4)->isEmbedded() && !field(5)->isEmbedded() && !field(6)->isEmbedded(); }));
    // Given back, a widget keeps what it showed.
    EXPECT_EQ(field(5)->get_value().toString(), QStringLiteral("1"));
}

} // namespace
} // namespace nodegraph::viewtest
