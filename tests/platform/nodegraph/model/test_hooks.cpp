// Hook slots hold the framework's own behaviour, and the framework's own calls go through them.

#include "model_fixture.hpp"

#include <QUndoStack>

namespace nodegraph::testing {
namespace {

using Hooks = ModelTest;

TEST_F(Hooks, SlotsStartWithTheBuiltinAndHandBackThePreviousBehaviour)
{
    HookSlot<int(int)> slot([](int x) { return x + 1; });
    EXPECT_TRUE(slot.isDefault());
    EXPECT_EQ(slot(1), 2);
    // replace returns the behaviour that was in the slot, here x + 1, which stays callable after
    // the slot has changed. That is why previous(1) gives 2 while slot(3) gives 30.
    auto previous = slot.replace([](int x) { return x * 10; });
    EXPECT_FALSE(slot.isDefault());
    EXPECT_EQ(previous(1), 2);
    EXPECT_EQ(slot(3), 30);
    slot.setMark("_plx_demo");
    EXPECT_TRUE(slot.hasMark("_plx_demo"));
    // Restoring brings back x + 1, so 3 gives 4, and it clears the mark as well.
    slot.restoreDefault();
    EXPECT_EQ(slot(3), 4);
    EXPECT_FALSE(slot.hasMark("_plx_demo"));
}

TEST_F(Hooks, CreateNodeGoesThroughTheGraphsAddNode)
{
    QStringList seen;
    auto& slot = graph->graphHooks().add_node;
    // The lambda captures its own copy of the current behaviour, taken before the swap. The outer
    // variable of the same name has no value until replace returns, so the lambda must not use
    // that one. Forwarding the node is also needed, since the slot receives its ownership.
    auto previous = slot.replace([&, previous = slot.current()](std::unique_ptr<BaseNode> node, const AddNodeOptions& o) {
        seen.append(node->type_());
        return previous(std::move(node), o);
    });
    BaseNode* node = source();
    EXPECT_EQ(seen, QStringList{"test.nodes.SourceNode"});
    EXPECT_TRUE(graph->contains(node));
}

TEST_F(Hooks, DeleteNodesReplacementSeesEveryDeletion)
{
    BaseNode* a = source();
    BaseNode* b = source();
    int calls = 0;
    auto& slot = graph->graphHooks().delete_nodes;
    slot.replace([&, previous = slot.current()](const std::vector<BaseNode*>& nodes, bool push_undo) {
        ++calls;
        previous(nodes, push_undo);
    });
    graph->delete_nodes({a});
    // Cutting also deletes through this slot, so the two calls raise the counter to 2.
    graph->cut_nodes({b});
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(graph->all_nodes().empty());
}

TEST_F(Hooks, ConnectedPortsAdaptationIsSeenByTheFramework)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
    // The Port hooks are shared by the class rather than held by this graph, so the replacement
    // must be taken out again before the test ends.
    auto previous = Port::hooks().connectedPorts.replace([](const Port&) { return std::vector<Port*>{}; });
    EXPECT_TRUE(b->get_input(QStringLiteral("in"))->connected_ports().empty());
    // Only the answer was replaced, not the stored pipe. With the earlier behaviour back, the
    // input reports its one connection again.
    Port::hooks().connectedPorts.replace(previous);
    EXPECT_EQ(b->get_input(QStringLiteral("in"))->connected_ports().size(), 1u);
}

TEST_F(Hooks, NodeInitRunsBeforeTheSubclassConstructorBody)
{
    BaseNode::hooks().init.replace([](BaseNode& node) {
        node.create_property(QStringLiteral("info"), "", NodePropWidgetEnum::QTEXT_EDIT, {}, QStringLiteral("Info"));
    });
    BaseNode* node = source();
    // The hook belongs to the class, so it is restored as soon as the node exists. Later nodes
    // would otherwise get the extra property too.
    BaseNode::hooks().init.restoreDefault();
    EXPECT_TRUE(node->model().is_custom_property(QStringLiteral("info")));
    EXPECT_EQ(node->model().get_tab_name(QStringLiteral("info")), QStringLiteral("Info"));
    // Custom properties come in creation order: the hook's first.
    EXPECT_EQ(node->model().custom_properties().begin().key(), "info");
}

TEST_F(Hooks, InfoIsStoredInTheInfoProperty)
{
    BaseNode* node = source();
    // Reading the info before anything was set gives an empty string, not an error.
    EXPECT_EQ(node->info(), QString());
    node->set_info(QStringLiteral("Adds numbers"));
    EXPECT_EQ(node->info(), QStringLiteral("Adds numbers"));
    node->set_info(QStringLiteral("Second"));
    EXPECT_EQ(node->get_property(QStringLiteral("info")), PropertyValue("Second"));
}

TEST_F(Hooks, ModelInitAdjustsEveryNewModel)
{
    NodeModel::hooks().init.replace([](NodeModel& model) {
        // The condition limits the change to models that still have this exact colour. Here the
        // alpha goes from 180 to 250 while red, green and blue stay at 255.
        if (model.text_color() == Rgba{255, 255, 255, 180})
            model.setPropertyBuiltin(QStringLiteral("text_color"), PropertyValue::array({255, 255, 255, 250}));
    });
    BaseNode* node = source();
    NodeModel::hooks().init.restoreDefault();
    EXPECT_EQ(node->model().text_color(), (Rgba{255, 255, 255, 250}));
}

TEST_F(Hooks, AutoLayoutGoesThroughTheClassSlotAndTheBuiltinPlacesColumns)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    // Both nodes start at the same point, so the difference in x checked below must come from the
    // layout.
    a->set_pos(0, 0);
    b->set_pos(0, 0);
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
    int calls = 0;
    NodeGraph::hooks().autoLayoutNodes.replace([&](NodeGraph& g, const AutoLayoutArgs& args) {
        ++calls;
        // The replacement calls the builtin directly. Calling auto_layout_nodes here would enter
        // this same slot again without end.
        g.autoLayoutBuiltin(args);
    });
    const int steps = graph->undo_stack()->count();
    graph->auto_layout_nodes();
    NodeGraph::hooks().autoLayoutNodes.restoreDefault();
    EXPECT_EQ(calls, 1);
    EXPECT_GT(b->pos().x(), a->pos().x());
    EXPECT_EQ(b->pos().y(), a->pos().y());
    // Moving several nodes counts as one undo step.
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);
}

} // namespace
} // namespace nodegraph::testing
