// A node reacts to a property change the same way whatever its source, and the properties it
// changes in reply are part of that change: one undo step, put back by undo, made anew by redo.

#include "model_fixture.hpp"

#include "nodegraph/widgets/node_base_widget.hpp"

#include <QUndoStack>

#include <functional>

namespace nodegraph::testing {
namespace {

/// "value" never exceeds "limit": a change of either clamps "value" (a reply). Records every
/// reaction as "<name>=<value>".
class ClampNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.react"), QStringLiteral("Clamp"), QStringLiteral("ClampNode")}; }
    ClampNode()
        : BaseNode(nodeType())
    {
        add_text_input(QStringLiteral("value"), QStringLiteral("Value"), QStringLiteral("8"));
        create_property(QStringLiteral("limit"), 10);
    }
    void onPropertyChanged(const QString& name, const PropertyValue& value) override
    {
        reactions.append(name + QLatin1Char('=') + QString::fromStdString(value.dump()));
        const PropertyValue limit = get_property(QStringLiteral("limit"));
        const int shown = QString::fromStdString(get_property(QStringLiteral("value")).get<std::string>()).toInt();
        if (limit.is_number() && shown > limit.get<int>())
            set_property(QStringLiteral("value"), std::to_string(limit.get<int>()));
    }
    QStringList reactions;
};

class PropertyReactions : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        graph->register_node<ClampNode>();
        node = static_cast<ClampNode*>(graph->create_node(ClampNode::nodeType().type()));
        steps = graph->undo_stack()->count();
        node->reactions.clear(); // joining the graph selected it
    }
    QString value() const { return QString::fromStdString(node->get_property(QStringLiteral("value")).get<std::string>()); }
    int limit() const { return node->get_property(QStringLiteral("limit")).get<int>(); }

    ClampNode* node = nullptr;
    int steps = 0;
};

struct Source {
    const char* name;
    std::function<void(BaseNode&)> setValue; ///< sets "value" to "3"
};

class EverySource : public PropertyReactions, public ::testing::WithParamInterface<Source> {};

TEST_P(EverySource, ReachesTheNodesOneReaction)
{
    GetParam().setValue(*node);
    EXPECT_EQ(node->reactions, QStringList{"value=\"3\""});
    EXPECT_EQ(value(), "3");
    node->reactions.clear();
    graph->undo_stack()->undo();
    EXPECT_EQ(value(), "8");
    graph->undo_stack()->redo();
    EXPECT_EQ(node->reactions, (QStringList{"value=\"8\"", "value=\"3\""}));
    if (NodeBaseWidget* widget = node->get_widget(QStringLiteral("value"))) {
        EXPECT_EQ(widget->get_value().toString(), "3");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Model, EverySource,
    ::testing::Values(
        Source{"set_property", [](BaseNode& n) { n.set_property(QStringLiteral("value"), "3"); }},
        // The node's own widget (with views): its announcement goes through the model.
        Source{"widget", [](BaseNode& n) {
                   if (NodeBaseWidget* widget = n.get_widget(QStringLiteral("value")))
                       widget->set_value(QStringLiteral("3"));
                   else
                       n.set_property(QStringLiteral("value"), "3");
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertyReactions, AReplyIsPartOfTheChangeThatCausedIt)
{
    node->set_property(QStringLiteral("limit"), 5);
    EXPECT_EQ(value(), "5");
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);

    node->reactions.clear();
    graph->undo_stack()->undo();
    EXPECT_EQ(limit(), 10);
    EXPECT_EQ(value(), "8");
    // Both old values are in place before the node reacts to each, in the order they changed.
    EXPECT_EQ(node->reactions, (QStringList{"limit=10", "value=\"8\""}));

    graph->undo_stack()->redo();
    EXPECT_EQ(value(), "5");
    graph->undo_stack()->undo();
    EXPECT_EQ(value(), "8");
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);
}

TEST_F(PropertyReactions, StoredValuesReachANodeBeforeItJoinsAGraph)
{
    std::unique_ptr<BaseNode> loaded = graph->node_factory().create_node_instance(ClampNode::nodeType().type());
    auto* clamp = static_cast<ClampNode*>(loaded.get());
    clamp->set_property(QStringLiteral("limit"), 2, false);
    EXPECT_EQ(clamp->reactions, (QStringList{"limit=2", "value=\"2\""}));
    EXPECT_EQ(graph->undo_stack()->count(), steps);
}

/// Shows in "shown" how many pipes arrive, as a field mirroring its input would.
class EchoNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.echo"), QStringLiteral("Echo"), QStringLiteral("EchoNode")}; }
    EchoNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("out"));
        create_property(QStringLiteral("shown"), 0);
    }
    void on_input_connected(Port* in, Port*) override { show(in); }
    void on_input_disconnected(Port* in, Port*) override { show(in); }

private:
    void show(Port* in) { set_property(QStringLiteral("shown"), static_cast<int>(in->connected_ports().size())); }
};

TEST_F(ModelTest, AReplyToAPipeReplayedByUndoOrRedoKeepsTheHistory)
{
    graph->register_node<EchoNode>();
    BaseNode* a = graph->create_node(EchoNode::nodeType().type());
    BaseNode* b = graph->create_node(EchoNode::nodeType().type());
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
    const int steps = graph->undo_stack()->count();
    ASSERT_EQ(b->get_property(QStringLiteral("shown")), 1);
    // The reply to each replay runs unrecorded: the stack keeps the pipe's step to redo.
    for (int round = 0; round < 2; ++round) {
        graph->undo_stack()->undo();
        EXPECT_EQ(b->get_property(QStringLiteral("shown")), 0);
        EXPECT_EQ(graph->undo_stack()->count(), steps);
        graph->undo_stack()->redo();
        EXPECT_EQ(b->get_property(QStringLiteral("shown")), 1);
        EXPECT_EQ(graph->undo_stack()->count(), steps);
    }
}

} // namespace
} // namespace nodegraph::testing
