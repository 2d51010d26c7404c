// Every edit is one undo step that undo and redo replay exactly; macros group edits.

#include "model_fixture.hpp"

#include <QUndoStack>

#include <functional>
#include <stdexcept>

namespace nodegraph::testing {
namespace {

/// The session without selection state (selection is not an undoable edit).
std::string snapshot(NodeGraph& graph)
{
    PropertyValue session = graph.serialize_session();
    // The loop takes references, so erase changes the session copy itself. Creating or deleting a
    // node can alter the selection, which would otherwise make equal graphs look different.
    for (auto& record : session["nodes"])
        record.erase("selected");
    return session.dump();
}

// One kind of edit, given the graph and the two nodes A and B that the test has already connected.
struct UndoCase {
    const char* name;
    std::function<void(NodeGraph&, SourceNode*, SinkNode*)> edit;
};

class UndoEachEdit : public ModelTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoEachEdit, UndoRestoresAndRedoReappliesInOneStep)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    // This pipe exists before the edit, so the delete and disconnect cases have a connection to
    // lose and get back.
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("many")));
    const std::string before = snapshot(*graph);
    // Counted after the setup, whose own steps must not be mixed up with the step of the edit.
    const int steps = graph->undo_stack()->count();

    GetParam().edit(*graph, a, b);
    const std::string after = snapshot(*graph);
    // An edit without effect would pass the comparisons below without proving anything, so the
    // test stops here.
    ASSERT_NE(before, after);
    // Holds for the grouped cases too: the four edits of "macro" must add one entry together.
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);

    graph->undo_stack()->undo();
    EXPECT_EQ(snapshot(*graph), before);
    graph->undo_stack()->redo();
    EXPECT_EQ(snapshot(*graph), after);
    // The second undo shows that redo leaves the step ready to be reversed again, for example that
    // a redone delete again keeps its node.
    graph->undo_stack()->undo();
    EXPECT_EQ(snapshot(*graph), before);
}

// Each edit has to change the snapshot. Selecting a node would not qualify, because the snapshot
// leaves selection out.
const UndoCase kEdits[] = {
    {"create", [](NodeGraph& g, SourceNode*, SinkNode*) { g.create_node(QStringLiteral("test.nodes.SourceNode")); }},
    {"delete", [](NodeGraph& g, SourceNode* a, SinkNode*) { g.delete_node(a); }},
    {"delete_both", [](NodeGraph& g, SourceNode* a, SinkNode* b) { g.delete_nodes({b, a}); }},
    {"move", [](NodeGraph&, SourceNode* a, SinkNode*) { a->set_pos(120.0, -40.5); }},
    {"connect", [](NodeGraph&, SourceNode* a, SinkNode* b) {
         // Goes to "in", because the setup has already joined A to "many" and repeating that pipe
         // would change nothing.
         a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
     }},
    {"disconnect", [](NodeGraph&, SourceNode* a, SinkNode* b) {
         // Started from the input side, while the next case removes the same pipe from the output
         // side.
         b->get_input(QStringLiteral("many"))->disconnect_from(a->get_output(QStringLiteral("out")));
     }},
    {"clear_connections", [](NodeGraph&, SourceNode* a, SinkNode*) {
         a->get_output(QStringLiteral("out"))->clear_connections();
     }},
    {"property", [](NodeGraph&, SourceNode* a, SinkNode*) { a->set_property(QStringLiteral("value"), "changed"); }},
    {"disable", [](NodeGraph& g, SourceNode* a, SinkNode*) { g.disable_nodes({a}); }},
    {"macro", [](NodeGraph& g, SourceNode* a, SinkNode* b) {
         // begin_undo and end_undo must be paired; whatever is edited between them is undone as
         // one.
         g.begin_undo(QStringLiteral("Several"));
         a->set_pos(5, 5);
         a->set_property(QStringLiteral("value"), "x");
         a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
         g.create_node(QStringLiteral("test.nodes.SinkNode"));
         g.end_undo();
     }},
    {"undo_step", [](NodeGraph& g, SourceNode* a, SinkNode* b) {
         // The object needs a name: a temporary would be destroyed at the end of its own statement
         // and close the group before the edits.
         const UndoStep step(g, QStringLiteral("Several"));
         a->set_pos(5, 5);
         a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
         g.create_node(QStringLiteral("test.nodes.SinkNode"));
     }},
    {"duplicate", [](NodeGraph& g, SourceNode* a, SinkNode* b) { g.duplicate_nodes({a, b}); }},
};

INSTANTIATE_TEST_SUITE_P(Edits, UndoEachEdit, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

using Undo = ModelTest;

TEST_F(Undo, AnUndoStepLeftByAnExceptionIsClosed)
{
    SourceNode* a = source(QStringLiteral("A"));
    const int steps = graph->undo_stack()->count();
    EXPECT_THROW(
        {
            const UndoStep step(*graph, QStringLiteral("Failing"));
            a->set_pos(7, 7);
            throw std::runtime_error("failed halfway");
        },
        std::runtime_error);
    // The step is closed: the edit made before the failure is one entry, the next edit another.
    a->set_property(QStringLiteral("value"), "after");
    // One entry for the interrupted step and one for the property. Had the group stayed open, the
    // second edit would have joined it.
    EXPECT_EQ(graph->undo_stack()->count(), steps + 2);
    // The exception does not roll the move back, so the position read here is the new one.
    const PropertyValue placed = a->get_property(QStringLiteral("pos"));
    graph->undo_stack()->undo();
    // "1" is the value a source starts with; the first undo reverses the property and leaves the
    // move alone.
    EXPECT_EQ(a->get_property(QStringLiteral("value")), PropertyValue("1"));
    EXPECT_EQ(a->get_property(QStringLiteral("pos")), placed);
    graph->undo_stack()->undo();
    EXPECT_NE(a->get_property(QStringLiteral("pos")), placed);
}

TEST_F(Undo, UndoingACreationReportsTheNodeDeleted)
{
    BaseNode* a = source();
    const QString id = a->id();
    // Attached after the creation, so it records nothing but what undo sends.
    SignalLog log(*graph);
    graph->undo_stack()->undo();
    // The selection change is reported first, while the node can still be named, and the deletion
    // after it.
    EXPECT_EQ(log.take(), (QStringList{"selection + -Source", "deleted " + id}));
    EXPECT_EQ(graph->get_node_by_id(id), nullptr);
    graph->undo_stack()->redo();
    // Redo brings back the same object, not a copy, so pointers held by callers are valid again.
    EXPECT_EQ(graph->get_node_by_id(id), a);
}

TEST_F(Undo, UndoingADeleteRestoresPipesInTheirOldOrder)
{
    SourceNode* a = source(QStringLiteral("A"));
    SourceNode* b = source(QStringLiteral("B"));
    SinkNode* c = sink(QStringLiteral("C"));
    Port* many = c->get_input(QStringLiteral("many"));
    a->get_output(QStringLiteral("out"))->connect_to(many);
    b->get_output(QStringLiteral("out"))->connect_to(many);
    // Read from the graph and not assumed. Appending the restored pipe would put A's output behind
    // B's and fail the comparison.
    const std::vector<Port*> order = many->connected_ports();
    graph->delete_node(a);
    graph->undo_stack()->undo();
    EXPECT_EQ(many->connected_ports(), order);
    // The node list must also return to its old order, with A in front although it was the last
    // one put back.
    EXPECT_EQ(graph->all_nodes(), (std::vector<BaseNode*>{a, b, c}));
}

TEST_F(Undo, EditsWithoutUndoRecordNothing)
{
    const int steps = graph->undo_stack()->count();
    // The last argument turns recording off; the calls below pass false for the same reason.
    BaseNode* a = graph->create_node(QStringLiteral("test.nodes.SourceNode"), {}, false, std::nullopt, false);
    a->set_property(QStringLiteral("value"), "q", false);
    graph->delete_nodes({a}, false);
    EXPECT_EQ(graph->undo_stack()->count(), steps);
    EXPECT_TRUE(graph->all_nodes().empty());
}

TEST_F(Undo, StepsThatOutliveAnUnrecordedDeleteDoNothing)
{
    SourceNode* a = source(QStringLiteral("A"));
    a->set_property(QStringLiteral("value"), "recorded");
    // Leaves the creation and property steps on the stack although their node has left the graph.
    graph->delete_nodes({a}, false);
    graph->undo_stack()->undo(); // the property step: its node is gone
    graph->undo_stack()->undo(); // the creation step
    EXPECT_TRUE(graph->all_nodes().empty());
}

} // namespace
} // namespace nodegraph::testing
