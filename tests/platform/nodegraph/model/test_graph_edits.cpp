// Creating, connecting and disconnecting nodes, and the signals that report it.

#include "model_fixture.hpp"

#include "nodegraph/constants.hpp"

#include <QUndoStack>

namespace nodegraph::testing {
namespace {

using Graph = ModelTest;

// The first node of a type takes the plain name and the next one gets a number after it, so two
// creations give "Source" and "Source 1".
TEST_F(Graph, CreatedNodesGetUniqueIdsNamesAndTypeStrings)
{
    SignalLog log(*graph);
    BaseNode* a = source();
    BaseNode* b = source();
    EXPECT_EQ(a->type_(), QStringLiteral("test.nodes.SourceNode"));
    EXPECT_NE(a->id(), b->id());
    EXPECT_EQ(a->name(), QStringLiteral("Source"));
    EXPECT_EQ(b->name(), QStringLiteral("Source 1"));
    EXPECT_EQ(graph->get_node_by_id(b->id()), b);
    // An id that no node has gives nullptr rather than an exception, so callers have to test the
    // result.
    EXPECT_EQ(graph->get_node_by_id(QStringLiteral("nope")), nullptr);
    EXPECT_EQ(graph->all_nodes(), (std::vector<BaseNode*>{a, b}));
    // A creation logs two entries, because the new node also becomes the whole selection. The
    // second creation therefore reports "Source" as removed from the selection.
    EXPECT_EQ(log.take(), (QStringList{"created Source", "selection +Source -", "created Source 1",
                                       "selection +Source 1 -Source"}));
}

TEST_F(Graph, ANewNameTakesTheFirstFreeNumber)
{
    source();                                    // "Source"
    BaseNode* one = source();                    // "Source 1"
    source(QStringLiteral("Source 01"));         // not the same name as "Source 1"
    source(QStringLiteral("Source 3"));
    one->set_name(QStringLiteral("renamed"));    // frees "Source 1"
    // Names now in use are "Source", "renamed", "Source 01" and "Source 3". The search takes 1,
    // which the rename freed, then 2, then skips the occupied 3 and takes 4.
    EXPECT_EQ(source()->name(), QStringLiteral("Source 1"));
    EXPECT_EQ(source()->name(), QStringLiteral("Source 2"));
    EXPECT_EQ(source()->name(), QStringLiteral("Source 4"));
}

TEST_F(Graph, UnknownTypeRaisesAndAddsNothing)
{
    // The exception must leave the graph untouched, which the empty node list below confirms.
    EXPECT_THROW(graph->create_node(QStringLiteral("test.nodes.Missing")), NodeCreationError);
    EXPECT_TRUE(graph->all_nodes().empty());
}

TEST_F(Graph, ConnectRecordsBothEndsThenCallsTheHookThenSignals)
{
    SourceNode* src = source(QStringLiteral("A"));
    SinkNode* dst = sink(QStringLiteral("B"));
    // The log starts after both nodes exist, so their creation and selection entries stay out of
    // the comparison.
    SignalLog log(*graph);
    // The handler receives the input port first and the output port second, whichever end started
    // the connection. The cast is valid because the input belongs to the SinkNode made above.
    graph->port_connected.connect([&](Port* in, Port*) {
        // The hook ran and both records exist before the signal is delivered.
        EXPECT_EQ(static_cast<SinkNode*>(in->node())->calls.size(), 1);
        EXPECT_EQ(in->connected_ports().size(), 1u);
    });
    src->get_output(QStringLiteral("out"))->connect_to(dst->get_input(QStringLiteral("many")));

    EXPECT_EQ(log.take(), QStringList{"connected B.many<-A.out"});
    EXPECT_EQ(dst->calls, QStringList{"connected many<-A"});
    // A record pairs the id of the node at the other end with the names of its connected ports, so
    // one pipe gives one record holding one name.
    const auto records = src->get_output(QStringLiteral("out"))->connectedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, dst->id());
    EXPECT_EQ(records[0].second, std::vector<QString>{QStringLiteral("many")});
}

TEST_F(Graph, DisconnectRemovesRecordsAndSignals)
{
    SourceNode* src = source(QStringLiteral("A"));
    SinkNode* dst = sink(QStringLiteral("B"));
    Port* out = src->get_output(QStringLiteral("out"));
    Port* in = dst->get_input(QStringLiteral("in"));
    out->connect_to(in);
    SignalLog log(*graph);
    // The pipe was made from its output end and is removed here from its input end. Both ends must
    // forget it, and the log still names the input first.
    in->disconnect_from(out);
    EXPECT_EQ(log.take(), QStringList{"disconnected B.in<-A.out"});
    EXPECT_TRUE(out->connected_ports().empty());
    EXPECT_TRUE(in->connected_ports().empty());
    EXPECT_EQ(dst->calls.last(), QStringLiteral("disconnected in<-A"));
}

TEST_F(Graph, SingleInputReplacesItsPipeInOneUndoStep)
{
    SourceNode* a = source(QStringLiteral("A"));
    SourceNode* b = source(QStringLiteral("B"));
    SinkNode* c = sink(QStringLiteral("C"));
    Port* in = c->get_input(QStringLiteral("in"));
    a->get_output(QStringLiteral("out"))->connect_to(in);
    // The count is taken after the first pipe, so the check below measures the steps added by the
    // replacement alone.
    const int steps = graph->undo_stack()->count();
    SignalLog log(*graph);
    b->get_output(QStringLiteral("out"))->connect_to(in);

    // The old pipe goes before the new one arrives, so a listener hears the input being freed
    // before it is taken again.
    EXPECT_EQ(log.take(), (QStringList{"disconnected C.in<-A.out", "connected C.in<-B.out"}));
    EXPECT_EQ(in->connected_ports(), std::vector<Port*>{b->get_output(QStringLiteral("out"))});
    EXPECT_TRUE(a->get_output(QStringLiteral("out"))->connected_ports().empty());
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);

    // A single undo has to do both halves: drop the pipe from B and bring back the one from A. Two
    // separate steps would leave the input empty here.
    graph->undo_stack()->undo();
    EXPECT_EQ(in->connected_ports(), std::vector<Port*>{a->get_output(QStringLiteral("out"))});
}

TEST_F(Graph, MultiInputKeepsEveryPipeInConnectionOrder)
{
    SourceNode* a = source(QStringLiteral("A"));
    SourceNode* b = source(QStringLiteral("B"));
    SinkNode* c = sink(QStringLiteral("C"));
    Port* many = c->get_input(QStringLiteral("many"));
    // B is connected before A although A was created first, so the expected list B, A can come
    // from connection order but not from creation order.
    b->get_output(QStringLiteral("out"))->connect_to(many);
    a->get_output(QStringLiteral("out"))->connect_to(many);
    EXPECT_EQ(many->connected_ports(),
              (std::vector<Port*>{b->get_output(QStringLiteral("out")), a->get_output(QStringLiteral("out"))}));
}

TEST_F(Graph, ImpossiblePipesAreRejected)
{
    SourceNode* a = source();
    SinkNode* c = sink();
    Port* out = a->get_output(QStringLiteral("out"));
    // The three refusals are an output joined to an output, two ports of the same node, and a null
    // port. They all raise std::invalid_argument.
    EXPECT_THROW(out->connect_to(c->get_output(QStringLiteral("out"))), std::invalid_argument);
    EXPECT_THROW(c->get_input(QStringLiteral("in"))->connect_to(c->get_output(QStringLiteral("out"))),
                 std::invalid_argument);
    EXPECT_THROW(out->connect_to(nullptr), std::invalid_argument);
    // A refused connection must not leave a half-made record on the output.
    EXPECT_TRUE(out->connected_ports().empty());
}

TEST_F(Graph, DeletingNodesDropsTheirPipesAndReportsIds)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* c = sink(QStringLiteral("C"));
    a->get_output(QStringLiteral("out"))->connect_to(c->get_input(QStringLiteral("in")));
    // The id is copied while the node is still in the graph, because the log entry is compared
    // with it after the deletion.
    const QString id = a->id();
    SignalLog log(*graph);
    graph->delete_node(a);
    // The pipe is reported as disconnected before its node is reported as deleted. The deletion
    // entry carries the id instead of the name "A".
    EXPECT_EQ(log.take(), (QStringList{"disconnected C.in<-A.out", "deleted " + id}));
    EXPECT_EQ(graph->all_nodes(), std::vector<BaseNode*>{c});
    EXPECT_TRUE(c->get_input(QStringLiteral("in"))->connected_ports().empty());
}

TEST_F(Graph, PropertyChangesSignalOnlyWhenTheValueChanges)
{
    SourceNode* a = source(QStringLiteral("A"));
    SignalLog log(*graph);
    a->set_property(QStringLiteral("value"), "2");
    // The second write stores the value already held, so it must add nothing to the log.
    a->set_property(QStringLiteral("value"), "2");
    EXPECT_EQ(log.take(), QStringList{"property A.value=\"2\""});
    EXPECT_EQ(a->get_property(QStringLiteral("value")), PropertyValue("2"));
    // Setting a property that the node doesn't have raises PropertyError instead of creating it.
    EXPECT_THROW(a->set_property(QStringLiteral("missing"), 1), PropertyError);
}

TEST_F(Graph, SelectionEditsReportWhatChanged)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    SignalLog log(*graph);
    graph->select_all();
    graph->invert_selection();
    a->set_selected(true);
    graph->clear_selection();
    // B was created last and so starts as the selection. Selecting all adds just A, inverting
    // drops both, set_selected adds A again and clearing removes it. Entries list the difference,
    // not the full selection.
    EXPECT_EQ(log.take(), (QStringList{"selection +A -", "selection + -A,B", "selection +A -", "selection + -A"}));
    EXPECT_TRUE(graph->selected_nodes().empty());
    (void)b;
}

TEST_F(Graph, DeletePortsNeedsPermission)
{
    SinkNode* c = sink();
    // A SinkNode refuses to have its ports deleted and raises std::logic_error, whereas the
    // BranchNode below allows it.
    EXPECT_THROW(c->delete_input(QStringLiteral("in")), std::logic_error);
    auto* branch = static_cast<BranchNode*>(graph->create_node(BranchNode::nodeType().type()));
    SourceNode* a = source();
    a->get_output(QStringLiteral("out"))->connect_to(branch->get_input(QStringLiteral("in")));
    // The port still has a pipe when it is deleted, so the deletion must also clear the record at
    // the source's output.
    branch->delete_input(QStringLiteral("in"));
    EXPECT_EQ(branch->get_input(QStringLiteral("in")), nullptr);
    EXPECT_TRUE(a->get_output(QStringLiteral("out"))->connected_ports().empty());
}

TEST_F(Graph, SignalsDeliverInConnectionOrderAndStopAfterDisconnect)
{
    QStringList order;
    // The id returned by connect is what later removes this handler. The second handler's id is
    // not kept, so that one stays connected.
    const ConnectionId first = graph->node_created.connect([&](BaseNode*) { order.append("first"); });
    graph->node_created.connect([&](BaseNode*) { order.append("second"); });
    source();
    graph->node_created.disconnect(first);
    source();
    // The first creation reaches both handlers in the order they were connected, the second
    // reaches just the one that remains.
    EXPECT_EQ(order, (QStringList{"first", "second", "second"}));
}

} // namespace
} // namespace nodegraph::testing
