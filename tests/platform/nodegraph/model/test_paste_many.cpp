// Pasting many nodes at once, what the clipboard holds when pasting, ports a stored node record
// brings, and node ids read back whichever way they were set.

#include "model_fixture.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>
#include <QUndoStack>

#include <functional>

namespace nodegraph::testing {
namespace {

using PasteMany = ModelTest;

// A set drops duplicates, so comparing its size with the number of nodes tells whether all names
// differ.
QSet<QString> namesOf(const std::vector<BaseNode*>& nodes)
{
    QSet<QString> names;
    for (const BaseNode* node : nodes)
        names.insert(node->name());
    return names;
}

// Pipes are counted at their input ends alone. Counting outputs as well would count a pipe between
// two of the nodes twice.
std::size_t pipeCount(const std::vector<BaseNode*>& nodes)
{
    std::size_t pipes = 0;
    for (const BaseNode* node : nodes) {
        for (const Port* in : node->input_ports())
            pipes += in->connected_ports().size();
    }
    return pipes;
}

TEST_F(PasteMany, PastedNodesAreTheSelectionNamedApartAndUndoneAsOneStep)
{
    // Pairs of a source feeding a sink, all selected before the copy.
    std::vector<BaseNode*> originals;
    // This makes 80 nodes and 40 pipes, stored as source, sink, source, sink, in the order they
    // were created.
    for (int i = 0; i < 40; ++i) {
        SourceNode* a = source();
        SinkNode* b = sink();
        a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
        originals.push_back(a);
        originals.push_back(b);
    }
    graph->select_all();
    graph->copy_nodes();

    // The second round pastes the same clipboard again, so its names must avoid those of the
    // originals and of the first paste.
    for (int round = 1; round <= 2; ++round) {
        const std::vector<BaseNode*> pasted = graph->paste_nodes();
        ASSERT_EQ(pasted.size(), originals.size()) << round;
        EXPECT_EQ(graph->selected_nodes(), pasted) << round;
        // Half of 80 is 40, so the copies are joined in pairs just as the originals are.
        EXPECT_EQ(pipeCount(pasted), originals.size() / 2) << round;
        EXPECT_EQ(namesOf(graph->all_nodes()).size(), graph->all_nodes().size()) << round;
    }
    // By now the graph holds 240 nodes: 80 originals and two pastes of 80. The list is kept to
    // compare with the state after redo.
    const std::vector<BaseNode*> twice = graph->all_nodes();

    // Two undos remove 160 nodes, one paste per step, and leave the originals in their first
    // order.
    graph->undo_stack()->undo();
    graph->undo_stack()->undo();
    EXPECT_EQ(graph->all_nodes(), originals);
    EXPECT_EQ(pipeCount(graph->all_nodes()), originals.size() / 2);
    graph->undo_stack()->redo();
    graph->undo_stack()->redo();
    // The comparison is by pointer, so redo has to bring back the same node objects in the same
    // order, not equal new ones.
    EXPECT_EQ(graph->all_nodes(), twice);
    EXPECT_EQ(namesOf(graph->all_nodes()).size(), twice.size());
}

struct ClipboardCase {
    const char* what;
    /// Changes the clipboard after `copied` was copied; returns the value the pasted node should hold.
    std::function<QString(NodeGraph& graph, BaseNode* copied)> change;
};

TEST_F(PasteMany, PasteTakesWhatTheClipboardHoldsNow)
{
    const std::vector<ClipboardCase> cases{
        {"nothing changed", [](NodeGraph&, BaseNode*) { return QStringLiteral("copied"); }},
        {"the text edited elsewhere", [](NodeGraph&, BaseNode*) {
             QClipboard* clipboard = QGuiApplication::clipboard();
             // The quotes are part of the search text, so a longer string that merely contains the
             // word is left alone.
             clipboard->setText(clipboard->text().replace(QStringLiteral("\"copied\""), QStringLiteral("\"edited\"")));
             return QStringLiteral("edited");
         }},
        {"another graph copied since", [](NodeGraph&, BaseNode*) {
             // This graph is destroyed when the lambda returns, before the paste. What it copied
             // must therefore reach the test's graph through the clipboard alone.
             NodeGraph other;
             other.register_node<SourceNode>();
             BaseNode* node = other.create_node(SourceNode::nodeType().type());
             node->set_property(QStringLiteral("value"), "from the other graph");
             other.copy_nodes({node});
             return QStringLiteral("from the other graph");
         }},
        {"copied again here", [](NodeGraph& graph, BaseNode* copied) {
             // The property changes after the first copy, so the second copy has to replace what
             // the clipboard held.
             copied->set_property(QStringLiteral("value"), "copied later");
             graph.copy_nodes({copied});
             return QStringLiteral("copied later");
         }},
    };
    for (const ClipboardCase& c : cases) {
        graph->clear_session();
        SourceNode* a = source();
        a->set_property(QStringLiteral("value"), "copied");
        graph->copy_nodes({a});
        // The change has to run between the copy and the paste. It also returns the value to
        // expect, so a row keeps its action and its result together.
        const QString expected = c.change(*graph, a);
        const std::vector<BaseNode*> pasted = graph->paste_nodes();
        ASSERT_EQ(pasted.size(), 1u) << c.what;
        EXPECT_EQ(pasted[0]->get_property(QStringLiteral("value")), PropertyValue(expected.toStdString())) << c.what;
    }
}

// A row pairs the stored port list, as JSON text, with the names of the output ports that the
// loaded node must end up with.
struct PortsCase {
    const char* what;
    const char* stored; ///< the record's "output_ports"
    QStringList expected;
};

TEST_F(PasteMany, AStoredPortListMakesTheNodesPorts)
{
    // A branch node makes "case_1" itself.
    const std::vector<PortsCase> cases{
        {"the ports the node makes", R"(["case_1"])", {QStringLiteral("case_1")}},
        {"one more", R"(["case_1", {"name": "case_2"}])", {QStringLiteral("case_1"), QStringLiteral("case_2")}},
        {"none", "[]", {}},
        {"another one", R"(["case_9"])", {QStringLiteral("case_9")}},
        {"the node's one twice", R"(["case_1", "case_1"])", {QStringLiteral("case_1")}},
    };
    for (const PortsCase& c : cases) {
        // The record holds little more than the type and the port list, and the row's text is
        // inserted as it stands. With "[]" the node must even lose the "case_1" that it makes
        // itself, and a name listed twice must give one port.
        const std::string session = std::string(R"({"nodes": {"b": {"type_": "test.flow.BranchNode", "output_ports": )")
                                    + c.stored + "}}}";
        graph->deserialize_session(PropertyValue::parse(session));
        // Nothing clears the graph between rows, so a count of one also shows that loading
        // replaces the earlier content instead of adding to it.
        ASSERT_EQ(graph->all_nodes().size(), 1u) << c.what;
        QStringList names;
        for (const Port* port : graph->all_nodes()[0]->output_ports())
            names.append(port->name());
        EXPECT_EQ(names, c.expected) << c.what;
    }
}

// A row returns the node whose id is checked, which may be the one passed in or another that it
// pasted or loaded.
struct IdCase {
    const char* what;
    std::function<BaseNode*(NodeGraph& graph, BaseNode* made)> node;
};

TEST_F(PasteMany, ANodesIdIsTheStoredOneWhicheverWayItWasSet)
{
    const std::vector<IdCase> cases{
        {"made", [](NodeGraph&, BaseNode* made) { return made; }},
        {"set through the model", [](NodeGraph&, BaseNode* made) {
             // The id is set on the model directly, so an id the node remembered from its creation
             // would now be out of date.
             made->model().set_property(QStringLiteral("id"), "0xabc");
             return made;
         }},
        {"pasted", [](NodeGraph& graph, BaseNode* made) {
             graph.copy_nodes({made});
             return graph.paste_nodes().at(0);
         }},
        {"loaded", [](NodeGraph& graph, BaseNode*) {
             // The node passed in is ignored because loading replaces the graph's content. The
             // result is fetched from the graph afterwards.
             graph.deserialize_session(PropertyValue::parse(R"({"nodes": {"0x77": {"type_": "test.nodes.SourceNode"}}})"));
             return graph.all_nodes().at(0);
         }},
    };
    for (const IdCase& c : cases) {
        graph->clear_session();
        const BaseNode* node = c.node(*graph, source());
        EXPECT_FALSE(node->id().isEmpty()) << c.what;
        // The id method and the stored "id" property must agree. The check above rules out a match
        // between two empty strings.
        EXPECT_EQ(node->id(), QString::fromStdString(node->get_property(QStringLiteral("id")).get<std::string>())) << c.what;
    }
}

} // namespace
} // namespace nodegraph::testing
