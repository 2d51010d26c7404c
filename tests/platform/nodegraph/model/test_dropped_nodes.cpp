// Nodes of undone additions that the undo stack drops (a new step, a new group of edits, a cleared
// history) are destroyed on later turns of the event loop, in the order they were added, not
// inside the step that drops them; events run between turns; long work holds the turns until it
// ends; a graph that closes destroys those still waiting.

#include "model_fixture.hpp"

#include "nodegraph/progress/graph_work.hpp"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <functional>

namespace nodegraph::testing {
namespace {

/// A node that notes its name in `destroyed` as it goes, after `destroyCostMs` of work (a node
/// with many canvas items and widgets costs that much).
class CountedNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.nodes"), QStringLiteral("Counted"), QStringLiteral("CountedNode")}; }
    CountedNode()
        : BaseNode(nodeType())
    {
        add_output(QStringLiteral("out"));
    }
    ~CountedNode() override
    {
        QElapsedTimer cost;
        cost.start();
        while (cost.elapsed() < destroyCostMs) {
        }
        destroyed.append(name());
    }
    static inline QStringList destroyed;
    static inline int destroyCostMs = 0;
};

struct DropCase {
    const char* name;
    std::function<void(NodeGraph&)> drop;
};

void PrintTo(const DropCase& drop, std::ostream* out)
{
    *out << drop.name;
}

class DroppedAdditions : public ModelTest, public ::testing::WithParamInterface<DropCase> {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        graph->register_node<CountedNode>();
        CountedNode::destroyed.clear();
        CountedNode::destroyCostMs = 0;
    }
    void TearDown() override
    {
        ModelTest::TearDown();
        CountedNode::destroyCostMs = 0;
    }

    /// Adds `count` counted nodes as one step and undoes it; their names, in the order added.
    QStringList addAndUndo(int count)
    {
        QStringList names;
        {
            const UndoStep step(*graph, QStringLiteral("Add"));
            for (int i = 0; i < count; ++i)
                names.append(graph->create_node(CountedNode::nodeType().type(), QStringLiteral("C%1").arg(i))->name());
        }
        graph->undo_stack()->undo();
        EXPECT_TRUE(graph->all_nodes().empty());
        EXPECT_TRUE(CountedNode::destroyed.isEmpty()) << "an undone step keeps its nodes for its redo";
        return names;
    }
};

const DropCase kDrops[] = {
    {"new_step", [](NodeGraph& g) { g.create_node(SinkNode::nodeType().type(), QStringLiteral("Later")); }},
    {"new_group", [](NodeGraph& g) {
         const UndoStep step(g, QStringLiteral("Later"));
         g.create_node(SinkNode::nodeType().type(), QStringLiteral("Later"));
     }},
    {"history_cleared", [](NodeGraph& g) { g.clear_undo_stack(); }},
};

TEST_P(DroppedAdditions, GoOnLaterTurnsInTheOrderAdded)
{
    const QStringList added = addAndUndo(30);
    GetParam().drop(*graph);
    EXPECT_FALSE(graph->undo_stack()->canRedo());
    EXPECT_TRUE(CountedNode::destroyed.isEmpty()) << "none goes inside the step that drops them";
    ASSERT_TRUE(QTest::qWaitFor([] { return CountedNode::destroyed.size() == 30; }));
    EXPECT_EQ(CountedNode::destroyed, added);
}

TEST_P(DroppedAdditions, LetEventsRunBetweenTurns)
{
    // Each node takes 2 ms to destroy: all of them take several turns.
    const QStringList added = addAndUndo(40);
    CountedNode::destroyCostMs = 2;
    GetParam().drop(*graph);
    // A timer of its own that fires at every turn notes the turns it saw with some nodes gone
    // and some left.
    int turnsBetween = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&turnsBetween] {
        const qsizetype gone = CountedNode::destroyed.size();
        if (gone > 0 && gone < 40)
            ++turnsBetween;
    });
    turns.start();
    ASSERT_TRUE(QTest::qWaitFor([] { return CountedNode::destroyed.size() == 40; }));
    EXPECT_GT(turnsBetween, 0) << "events ran after the first nodes went and before the last";
    EXPECT_EQ(CountedNode::destroyed, added);
}

TEST_P(DroppedAdditions, WaitForLongWorkToEnd)
{
    const QStringList added = addAndUndo(30);
    {
        const GraphWork work(nullptr);
        GetParam().drop(*graph);
        GraphWork::answerWindowSystem();
        EXPECT_TRUE(CountedNode::destroyed.isEmpty()) << "the work's answer to the window system destroys none";
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return CountedNode::destroyed.size() == 30; }));
    EXPECT_EQ(CountedNode::destroyed, added);
}

TEST_P(DroppedAdditions, GoWithTheGraphWhenItCloses)
{
    const QStringList added = addAndUndo(30);
    GetParam().drop(*graph);
    graph.reset();
    EXPECT_EQ(CountedNode::destroyed, added);
}

INSTANTIATE_TEST_SUITE_P(Drops, DroppedAdditions, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace nodegraph::testing
