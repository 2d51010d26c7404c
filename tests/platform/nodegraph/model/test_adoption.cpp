// nodes_adopted: every way stored nodes join the graph reports which stored id became which id.

#include "model_fixture.hpp"

#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>

namespace nodegraph::testing {
namespace {

// Checks the report that the graph sends when stored nodes join it. Each row of a table pairs one
// way in with the answers expected of it. The parameterized test builds a Source piped to a Sink,
// saves them, runs the row's call and compares the one report that arrives with the ids noted
// beforehand. Two further tests cover a listener that edits the new nodes and calls that add
// nothing.
struct AdoptionCase {
    const char* name;
    /// Adds copies of (or reloads) the sample at `file` and returns the nodes it reports adding.
    std::function<void(NodeGraph&, const QString& file)> adopt;
    bool keepsIds;  ///< the adopted nodes keep their stored ids
    bool recorded;  ///< the adding is an undo step
};

class Adoption : public ModelTest, public ::testing::WithParamInterface<AdoptionCase> {
protected:
    QTemporaryDir dir;
};

// The first three rows add beside the living originals, whose ids are taken, so new ids and an
// undo step are expected. The last two bring back a whole session with its stored ids and leave no
// step.
const AdoptionCase kCases[] = {
    {"paste", [](NodeGraph& g, const QString&) { g.copy_nodes(g.all_nodes()); g.paste_nodes(); }, false, true},
    {"duplicate", [](NodeGraph& g, const QString&) { g.duplicate_nodes(g.all_nodes()); }, false, true},
    {"import_over_itself", [](NodeGraph& g, const QString& file) { g.import_session(file); }, false, true},
    {"load", [](NodeGraph& g, const QString& file) { g.load_session(file); }, true, false},
    {"deserialize", [](NodeGraph& g, const QString&) { g.deserialize_session(g.serialize_session()); }, true, false},
};

TEST_P(Adoption, MapsEachStoredIdToTheAdoptedNode)
{
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
    // Noted before the adoption because the later checks must not touch a or b, which a reload may
    // have replaced.
    const QStringList storedIds{a->id(), b->id()};
    const QString file = dir.filePath(QStringLiteral("s.json"));
    graph->save_session(file);

    std::vector<AdoptedNodes> reports;
    QStringList pipesSeen;
    graph->nodes_adopted.connect([&](const AdoptedNodes& adopted) {
        // Copied so that it can be checked after the call. The next lines rely on the Sink being
        // last, as a Source has no "in" port to ask.
        reports.push_back(adopted);
        // The pipes among the adopted nodes are in place when the report comes.
        pipesSeen.append(QString::number(adopted.nodes.back()->get_input(QStringLiteral("in"))->connected_ports().size()));
    });
    GetParam().adopt(*graph, file);

    ASSERT_EQ(reports.size(), 1u);
    const AdoptedNodes& adopted = reports.front();
    ASSERT_EQ(adopted.nodes.size(), 2u);
    EXPECT_EQ(adopted.recorded, GetParam().recorded);
    EXPECT_EQ(pipesSeen, QStringList{QStringLiteral("1")});
    ASSERT_EQ(adopted.ids.size(), 2);
    // The order counts too: storedIds is A then B, and adopted.nodes must follow it, so index 1 is
    // the Sink in both.
    for (int i = 0; i < 2; ++i) {
        const QString newId = adopted.ids.value(storedIds[i]);
        EXPECT_EQ(newId, adopted.nodes[i]->id());
        EXPECT_EQ(graph->get_node_by_id(newId), adopted.nodes[i]);
        // Compares two truths, so a row with keepsIds false fails if an id was kept, just as a row
        // with true fails if one changed.
        EXPECT_EQ(newId == storedIds[i], GetParam().keepsIds) << storedIds[i].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWayIn, Adoption, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, EditsAnsweringAnAdoptionUndoWithIt)
{
    SourceNode* a = source(QStringLiteral("A"));
    graph->nodes_adopted.connect([](const AdoptedNodes& adopted) {
        // Handing on the recorded flag puts the edit in the undo history only when the adding
        // itself is there, which lets one undo take both.
        for (BaseNode* node : adopted.nodes)
            node->set_property(QStringLiteral("value"), "answered", adopted.recorded);
    });
    graph->duplicate_nodes({a});
    ASSERT_EQ(graph->all_nodes().size(), 2u);
    EXPECT_EQ(graph->all_nodes()[1]->get_property(QStringLiteral("value")), PropertyValue("answered"));

    graph->undo_stack()->undo();
    EXPECT_EQ(graph->all_nodes(), std::vector<BaseNode*>{a}) << "one step takes the copy and the edit";
    graph->undo_stack()->redo();
    ASSERT_EQ(graph->all_nodes().size(), 2u);
    EXPECT_EQ(graph->all_nodes()[1]->get_property(QStringLiteral("value")), PropertyValue("answered"));
}

TEST_F(ModelTest, NothingAdoptedSendsNoReport)
{
    int reports = 0;
    graph->nodes_adopted.connect([&](const AdoptedNodes&) { ++reports; });
    // A well-formed session without nodes, then a duplicate of an empty selection: both run
    // through the adopting calls yet must stay silent.
    graph->deserialize_session(PropertyValue::parse(R"({"nodes": {}, "connections": []})"));
    graph->duplicate_nodes({});
    EXPECT_EQ(reports, 0);
}

} // namespace
} // namespace nodegraph::testing
