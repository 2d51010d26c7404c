// The frame node: what it holds and how it wraps nodes.

#include "model_fixture.hpp"

#include "nodegraph/backdrop_node.hpp"

#include <QUndoStack>

namespace nodegraph::testing {
namespace {

// Tests the frame node on a graph that knows its type besides the three of the base fixture. The
// tests place nodes and a frame at fixed positions, then compare the frame's position and held
// nodes after wrapping, undo or auto layout.
class Backdrop : public ModelTest {
protected:
    void SetUp() override
    {
        // Has to run first, since it creates the graph that the next line registers the type with.
        ModelTest::SetUp();
        graph->register_node<BackdropNode>();
    }
    BackdropNode* frame()
    {
        return static_cast<BackdropNode*>(graph->create_node(BackdropNode::nodeType().type()));
    }
};

TEST_F(Backdrop, HasNoPortsAndKeepsItsTextAsACustomProperty)
{
    BackdropNode* b = frame();
    EXPECT_TRUE(b->input_ports().empty());
    EXPECT_TRUE(b->output_ports().empty());
    EXPECT_TRUE(b->model().is_custom_property(QStringLiteral("backdrop_text")));
}

TEST_F(Backdrop, WrapsNodesInOneUndoStepAndThenHoldsThem)
{
    SourceNode* a = source();
    SinkNode* c = sink();
    SinkNode* away = sink();
    a->set_pos(100, 100);
    c->set_pos(400, 250);
    away->set_pos(2000, 2000);
    BackdropNode* b = frame();
    b->set_pos(-500, -500);
    // Counted after all the placing, so that only what wrap_nodes pushes makes the difference of
    // one.
    const int steps = graph->undo_stack()->count();
    b->wrap_nodes({a, c});
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);
    // The node at (2000, 2000) must stay out. The extra parentheses keep the comma in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(b->nodes(), (std::vector<BaseNode*>{a, c}));
    // The wrapped nodes' smallest corner is (100, 100), so the frame has to start left of it and
    // above it.
    EXPECT_LT(b->pos().x(), 100);
    EXPECT_LT(b->pos().y(), 100);
    graph->undo_stack()->undo();
    EXPECT_EQ(b->pos(), QPointF(-500, -500));
    EXPECT_TRUE(b->nodes().empty());
}

TEST_F(Backdrop, AutoLayoutLeavesFramesAlone)
{
    SourceNode* a = source();
    BackdropNode* b = frame();
    b->set_pos(-300, -300);
    a->set_pos(-400, -400);
    graph->auto_layout_nodes();
    // Laid out, the frame would land in the node's column below it.
    EXPECT_EQ(b->pos(), QPointF(-300, -300));
    EXPECT_EQ(a->pos(), QPointF(-400, -400));
}

} // namespace
} // namespace nodegraph::testing
