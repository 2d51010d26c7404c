// Aligning and distributing the selected nodes: the arithmetic, the thresholds, backdrops and the
// single undo step.

#include "commands_fixture.hpp"

#include "hotkeys/shortcut_actions/alignment.hpp"
#include "nodegraph/view/node_item.hpp"

#include <QUndoStack>

namespace hk = plexora::hotkeys;
using commands_test::CommandsTest;

namespace {

// One alignment mode with the top-left corners expected for rectangles A and B.
struct AlignCase {
    const char* mode;
    QPointF a;
    QPointF b;
};

TEST(Alignment, PositionsFollowTheBoundingBox)
{
    // A at (10, 0) sized 100 x 50, B at (200, 80) sized 60 x 40.
    const std::vector<QRectF> rects{QRectF(10, 0, 100, 50), QRectF(200, 80, 60, 40)};
    // The bounding box spans x 10 to 260 and y 0 to 120. Right gives 260 - 100 = 160 and 260 - 60
    // = 200; center uses x 135, so 135 - 50 = 85 and 135 - 30 = 105; middle uses y 60, so 35 and
    // 40. The unknown mode "diagonal" leaves both positions as they were.
    const AlignCase cases[] = {
        {"left", {10, 0}, {10, 80}},   {"right", {160, 0}, {200, 80}}, {"center", {85, 0}, {105, 80}},
        {"top", {10, 0}, {200, 0}},    {"bottom", {10, 70}, {200, 80}}, {"middle", {10, 35}, {200, 40}},
        {"diagonal", {10, 0}, {200, 80}},
    };
    for (const AlignCase& c : cases) {
        const auto positions = hk::alignment::alignedPositions(rects, QString::fromLatin1(c.mode));
        EXPECT_EQ(positions[0], c.a) << c.mode;
        EXPECT_EQ(positions[1], c.b) << c.mode;
    }
}

TEST(Alignment, DistributionEqualisesTheGapsInSortedOrder)
{
    std::vector<int> order;
    // Given out of order; x 0 (w 100), 150 (w 50), 500 (w 100): gap (600 - 250) / 2 = 175.
    auto positions = hk::alignment::distributedPositions(
        {QRectF(500, 7, 100, 10), QRectF(0, 1, 100, 10), QRectF(150, 3, 50, 10)}, true, order);
    // order lists input indices from left to right, and positions follow that order rather than
    // the input's. The second entry is therefore input 2, at 0 + 100 + 175 = 275, with its y
    // untouched.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(positions, (std::vector<QPointF>{{0, 1}, {275, 3}, {500, 7}}));

    // Too large to fit: a negative gap, not clamped; equal keys keep their order (stable).
    positions = hk::alignment::distributedPositions(
        {QRectF(0, 0, 10, 100), QRectF(0, 0, 10, 100), QRectF(0, 120, 10, 100)}, false, order);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    // Heights total 300 in a span of 220, so the gap is (220 - 300) / 2 = -40 and the middle one
    // lands at 0 + 100 - 40 = 60.
    EXPECT_EQ(positions, (std::vector<QPointF>{{0, 0}, {0, 60}, {0, 120}}));
}

TEST_F(CommandsTest, AlignmentIsOneUndoStepAndLeavesBackdropsOut)
{
    nodegraph::BaseNode* a = add(10, 0);
    nodegraph::BaseNode* b = add(200, 80);
    nodegraph::BaseNode* backdrop = add(-300, -300, nodegraph::BackdropNode::nodeType().type());
    const QPointF backdropPos = backdrop->pos();
    const double widthA = a->view()->width();
    graph->setSelection({a, backdrop, b});
    // Read after the nodes are added, so that only the commands' own undo entries are counted.
    const int before = graph->undo_stack()->count();

    hk::align_nodes_right(*graph);
    EXPECT_EQ(status(), QStringLiteral("Aligned 2 node(s) right"));
    const double right = std::max(10 + widthA, 200 + b->view()->width());
    EXPECT_DOUBLE_EQ(a->pos().x() + widthA, right);
    EXPECT_DOUBLE_EQ(b->pos().x() + b->view()->width(), right);
    EXPECT_EQ(a->pos().y(), 0.0);
    EXPECT_EQ(backdrop->pos(), backdropPos);
    // Undo entries are numbered from zero, so the new one sits at index before; the assertion
    // stops the test if it isn't there.
    ASSERT_EQ(graph->undo_stack()->count(), before + 1);
    EXPECT_EQ(graph->undo_stack()->text(before), QStringLiteral("Align Nodes"));

    // Aligned again: still written, still one step.
    hk::align_nodes_right(*graph);
    EXPECT_EQ(graph->undo_stack()->count(), before + 2);
    graph->undo_stack()->undo();
    graph->undo_stack()->undo();
    // The first undo reverts the repeat, which moved nothing; the second brings back the starting
    // position.
    EXPECT_EQ(a->pos(), QPointF(10, 0));

    hk::distribute_nodes_vertical(*graph);
    EXPECT_EQ(status(), QStringLiteral("Select three or more nodes to distribute"));
    // Compares the index, not the count, because undone entries stay on the stack until something
    // new is pushed.
    EXPECT_EQ(graph->undo_stack()->index(), before);
}

TEST_F(CommandsTest, TooSmallASelectionMovesNothing)
{
    nodegraph::BaseNode* a = add(10, 0);
    // The backdrop doesn't count towards the two nodes needed, so this selection holds just one
    // that can be aligned.
    add(-300, -300, nodegraph::BackdropNode::nodeType().type())->set_selected();
    a->set_selected();
    const int before = graph->undo_stack()->count();
    for (auto* command : {hk::align_nodes_left, hk::align_nodes_center, hk::align_nodes_right, hk::align_nodes_top,
                          hk::align_nodes_middle, hk::align_nodes_bottom}) {
        command(*graph);
        EXPECT_EQ(status(), QStringLiteral("Select two or more nodes to align"));
    }
    EXPECT_EQ(graph->undo_stack()->count(), before);
}

TEST_F(CommandsTest, DistributionMovesTheInnerNodes)
{
    nodegraph::BaseNode* left = add(0, 0);
    nodegraph::BaseNode* middle = add(150, 40);
    nodegraph::BaseNode* right = add(900, 20);
    // Selected from right to left, so the result has to come from sorting by position, not from
    // selection order.
    graph->setSelection({right, middle, left});
    hk::distribute_nodes_horizontal(*graph);
    EXPECT_EQ(status(), QStringLiteral("Distributed 3 node(s) horizontally"));
    const double w = left->view()->width();
    // Nodes of one type are taken to share the width w. The span 900 + w less 3w leaves two gaps
    // of 450 - w, so the middle node ends at x 450 whatever w is.
    const double gap = (900 + w - 0 - 3 * w) / 2;
    EXPECT_EQ(left->pos(), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(middle->pos().x(), w + gap);
    EXPECT_EQ(middle->pos().y(), 40.0);
    EXPECT_DOUBLE_EQ(right->pos().x(), 900.0);
    EXPECT_EQ(graph->undo_stack()->text(graph->undo_stack()->count() - 1), QStringLiteral("Distribute Nodes Horizontally"));
}

} // namespace
