// Backdrops in a layout request, the fall-back to the framework's own layout when the engine
// fails, and installing the adapter.

#include "arrange_fixture.hpp"

#include <stdexcept>

namespace plexora::arrange::test {
namespace {

using nodegraph::AutoLayoutArgs;
using nodegraph::NodeGraph;

/// Stands in for the framework's auto-layout: records its calls, moves nothing.
struct RecordedLayout {
    std::vector<BaseNode*> nodes;
    // Both flags start opposite to what the fallback test expects (downStream false, hadNodes
    // true), so a recorder that was never called cannot satisfy its checks.
    bool downStream = true;
    bool hadNodes = false;
    int calls = 0;
};

void installRecorder(RecordedLayout& recorded)
{
    // The hook keeps a reference to the recorder, so the recorded struct must outlive the layout
    // calls that go through this hook.
    NodeGraph::hooks().autoLayoutNodes.replace([&recorded](NodeGraph&, const AutoLayoutArgs& args) {
        ++recorded.calls;
        // Kept apart from the node list because value_or turns a request without a list and a
        // request with an empty list into the same empty vector.
        recorded.hadNodes = args.nodes.has_value();
        recorded.nodes = args.nodes.value_or(std::vector<BaseNode*>{});
        recorded.downStream = args.down_stream;
    });
}

void failingEngine(int& calls)
{
    // The return type is spelled out because the body only throws, and a deduced type would be
    // void instead of a layout result.
    testing::setEngine([&calls](const auto&, const auto&, const auto&) -> layout::LayoutResult {
        ++calls;
        throw std::runtime_error("no layers for you");
    });
}

TEST_F(ArrangeTest, ARequestedBackdropIsRewrappedAroundWhatItHeldAndUndoneWithTheNodes)
{
    BaseNode* inside = block(20, 60);
    // Lies within the 600 by 300 backdrop but is left out of the request below, so it shows that
    // the re-wrap goes by what the backdrop held and not by what was laid out.
    BaseNode* alsoInside = block(260, 60);
    BaseNode* elsewhere = block(900, 900);
    connect(inside, "out", elsewhere, "in");
    auto* frame = backdrop(0, 0, 600, 300);
    auto* untouched = backdrop(850, 850, 400, 300);
    // The indices used below follow creation order: 0 to 2 are the blocks, 3 is the requested
    // backdrop and 4 the other one.
    const auto before = positions();
    const QSizeF untouchedSize = untouched->size();
    const int steps = undoCount();

    AutoLayoutArgs args;
    args.nodes = std::vector<BaseNode*>{frame, inside, elsewhere};
    autoLayoutNodes(*graph, args);

    // Node moves and the backdrop's new frame share one undo step, which is why the single undo
    // below has to bring back positions and size together.
    ASSERT_EQ(undoCount(), steps + 1);
    // Re-wrapped around both nodes it held, also the one that was not laid out.
    const QRectF box(frame->pos(), frame->size());
    for (const BaseNode* node : {inside, alsoInside})
        EXPECT_TRUE(box.contains(QRectF(node->pos(), QSizeF(node->view()->width(), node->view()->height()))));
    EXPECT_NE(frame->pos(), before[3]);
    EXPECT_EQ(alsoInside->pos(), before[1]);
    EXPECT_EQ(untouched->pos(), before[4]);
    EXPECT_EQ(untouched->size(), untouchedSize);

    graph->undo_stack()->undo();
    EXPECT_EQ(positions(), before);
    EXPECT_EQ(frame->size(), QSizeF(600, 300));
}

TEST_F(ArrangeTest, BackdropsAreNeverSentToTheEngine)
{
    recordEngine();
    BaseNode* a = block(20, 60);
    backdrop(0, 0, 400, 300);
    BaseNode* b = block(500, 60);

    // The arguments name no nodes, so the request covers the whole graph, including the backdrop
    // that has to be filtered out.
    autoLayoutNodes(*graph, {});

    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].nodes.size(), 2u);
    EXPECT_EQ(calls[0].nodes[0].id, a->id().toStdString());
    EXPECT_EQ(calls[0].nodes[1].id, b->id().toStdString());
}

TEST_F(ArrangeTest, ARequestOfBackdropsOnlyRecordsNoUndoStepAndCallsNoEngine)
{
    recordEngine();
    block(20, 60);
    auto* frame = backdrop(0, 0, 400, 300);
    const auto before = positions();
    const int steps = undoCount();

    AutoLayoutArgs args;
    // The block inside the backdrop is not pulled into the request: with the backdrop filtered out
    // nothing is left to lay out, and the call ends without touching anything.
    args.nodes = std::vector<BaseNode*>{frame};
    autoLayoutNodes(*graph, args);

    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(undoCount(), steps);
    EXPECT_EQ(positions(), before);
    EXPECT_EQ(frame->size(), QSizeF(400, 300));
}

TEST_F(ArrangeTest, AFailingEngineIsLoggedAndTheFrameworksLayoutRunsOnTheNonBackdropNodes)
{
    RecordedLayout framework;
    installRecorder(framework);
    // Must come after the recorder. Both sit in the autoLayoutNodes hook, so installing the
    // recorder last would replace the adapter and the engine would not be tried.
    patchNodegraphAutoLayout();
    int engineCalls = 0;
    failingEngine(engineCalls);
    BaseNode* a = block(0, 0);
    auto* frame = backdrop(0, 0, 400, 300);
    BaseNode* b = block(100, 100);
    const auto before = positions();
    const int steps = undoCount();
    LogCapture log(kLoggerName);

    AutoLayoutArgs args;
    // Neither creation order nor free of backdrops, so the expected {b, a} shows that filtering
    // keeps the order of the request.
    args.nodes = std::vector<BaseNode*>{b, frame, a};
    args.down_stream = false;
    args.start_nodes = {a};
    graph->auto_layout_nodes(args);

    EXPECT_EQ(engineCalls, 1);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, "ERROR");
    EXPECT_EQ(records[0].second, "Auto-layout failed, falling back: no layers for you");
    EXPECT_EQ(framework.calls, 1);
    EXPECT_TRUE(framework.hadNodes);
    EXPECT_EQ(framework.nodes, (std::vector<BaseNode*>{b, a}));
    EXPECT_FALSE(framework.downStream);
    EXPECT_EQ(undoCount(), steps) << "the adapter opens no undo step when it falls back";
    EXPECT_EQ(positions(), before);
}

TEST_F(ArrangeTest, InstallingTwiceKeepsTheFrameworksOwnLayoutAsTheFallback)
{
    patchNodegraphAutoLayout();
    // A second installation must not take the adapter already in the hook for the framework's
    // layout, or a failing engine would lead the adapter back into itself.
    patchNodegraphAutoLayout();
    EXPECT_TRUE(NodeGraph::hooks().autoLayoutNodes.hasMark(kPatchedMark));
    int engineCalls = 0;
    failingEngine(engineCalls);
    BaseNode* a = block(0, 0);
    BaseNode* b = block(0, 0);
    connect(a, "out", b, "in");

    graph->auto_layout_nodes();
    const auto fellBack = positions();
    // Puts the blocks back where they started, so that the built-in layout called directly works
    // from the same state as the fallback did.
    graph->undo_stack()->undo();
    graph->autoLayoutBuiltin({});

    EXPECT_EQ(engineCalls, 1) << "the fallback must not be the adapter itself";
    EXPECT_EQ(fellBack, positions());
    // Both blocks start at (0, 0), so differing positions prove the layout really moved something
    // and the comparison above did not match two idle runs.
    EXPECT_NE(a->pos(), b->pos());
}

} // namespace
} // namespace plexora::arrange::test
