// Session files: round trips, damaged files, stored properties and ports.

#include "model_fixture.hpp"

#include <QFile>
#include <QTemporaryDir>

namespace nodegraph::testing {
namespace {

class Session : public ModelTest {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    static QByteArray read(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    static void write(const QString& file, const QByteArray& data)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    /// Three nodes, two pipes, edited properties and a grown branch node.
    void buildSample()
    {
        SourceNode* a = source(QStringLiteral("A"));
        SinkNode* b = sink(QStringLiteral("B"));
        auto* branch = static_cast<BranchNode*>(graph->create_node(BranchNode::nodeType().type()));
        branch->addCase(QStringLiteral("y == 2"));
        a->set_pos(10.5, -20);
        a->set_property(QStringLiteral("value"), "text with \"quotes\" and ünïcode");
        a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("many")));
        b->get_output(QStringLiteral("out"))->connect_to(branch->get_input(QStringLiteral("in")));
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(Session, SaveLoadSaveGivesTheSameFile)
{
    buildSample();
    graph->save_session(path("first.json"));
    graph->load_session(path("first.json"));
    graph->save_session(path("second.json"));
    EXPECT_EQ(read(path("first.json")), read(path("second.json")));
    EXPECT_EQ(graph->current_session(), path("second.json"));
}

TEST_F(Session, FileLayoutHasNodesByIdAndConnectionsWithOutAndIn)
{
    buildSample();
    const PropertyValue session = graph->serialize_session();
    ASSERT_TRUE(session["nodes"].is_object());
    std::vector<std::string> keys;
    for (auto it = session.begin(); it != session.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"graph", "nodes", "connections"}));
    const BaseNode* a = graph->all_nodes()[0];
    const BaseNode* b = graph->all_nodes()[1];
    EXPECT_EQ(session["nodes"].begin().key(), a->id().toStdString());
    EXPECT_EQ(session["nodes"][a->id().toStdString()]["custom"]["value"], a->get_property(QStringLiteral("value")));
    EXPECT_EQ(session["connections"][0],
              PropertyValue({{"out", {a->id().toStdString(), "out"}}, {"in", {b->id().toStdString(), "many"}}}));
}

TEST_F(Session, LoadKeepsIdsAndSetsStoredPropertiesBeforeNodeCreated)
{
    buildSample();
    std::vector<QString> ids;
    for (BaseNode* node : graph->all_nodes())
        ids.push_back(node->id());
    graph->save_session(path("s.json"));
    graph->clear_session();

    QStringList seen;
    QStringList changed;
    graph->node_created.connect([&](BaseNode* node) {
        seen.append(toQString(node->get_property(node->name() == "A" ? "value" : "name")));
    });
    graph->session_changed.connect([&](const QString& file) { changed.append(file); });
    graph->load_session(path("s.json"));

    std::vector<QString> loaded;
    for (BaseNode* node : graph->all_nodes())
        loaded.push_back(node->id());
    EXPECT_EQ(loaded, ids);
    EXPECT_EQ(seen.value(0), QStringLiteral("text with \"quotes\" and ünïcode"));
    EXPECT_EQ(changed, QStringList{path("s.json")});
    EXPECT_EQ(graph->all_nodes()[0]->pos(), QPointF(10.5, -20));
}

TEST_F(Session, NodesWithDeletablePortsGetTheirStoredPortsAndProperties)
{
    buildSample();
    graph->save_session(path("s.json"));
    graph->load_session(path("s.json"));
    BaseNode* branch = graph->all_nodes()[2];
    ASSERT_EQ(branch->output_ports().size(), 2u);
    EXPECT_EQ(branch->output_ports()[1]->name(), QStringLiteral("case_2"));
    EXPECT_EQ(branch->get_property(QStringLiteral("statement_2")), PropertyValue("y == 2"));
}

TEST_F(Session, UnknownPropertiesOfOrdinaryNodesFailTheLoadUnlessTheSetterSkipsThem)
{
    buildSample();
    PropertyValue session = graph->serialize_session();
    const std::string firstId = graph->all_nodes()[0]->id().toStdString();
    session["nodes"][firstId]["custom"]["retired"] = 1;
    write(path("s.json"), QByteArray::fromStdString(session.dump()));
    EXPECT_THROW(graph->load_session(path("s.json")), SessionError);

    // An adaptation that skips unknown names makes the same file load.
    HookSlot<void(NodeModel&, const QString&, const PropertyValue&)>::Function previous;
    previous = NodeModel::hooks().setProperty.replace(
        [&](NodeModel& model, const QString& name, const PropertyValue& value) {
            if (model.has_property(name))
                previous(model, name, value);
        });
    graph->load_session(path("s.json"));
    NodeModel::hooks().setProperty.restoreDefault();
    EXPECT_EQ(graph->all_nodes().size(), 3u);
    EXPECT_FALSE(graph->all_nodes()[0]->has_property(QStringLiteral("retired")));
}

struct Damage {
    const char* name;
    QByteArray (*make)(const QByteArray& good);
};

class DamagedSession : public Session, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSession, RaisesAndKeepsTheGraph)
{
    buildSample();
    graph->save_session(path("good.json"));
    const std::string before = graph->serialize_session().dump();
    write(path("bad.json"), GetParam().make(read(path("good.json"))));

    EXPECT_THROW(graph->load_session(path("bad.json")), SessionError);
    EXPECT_THROW(graph->import_session(path("bad.json")), SessionError);
    EXPECT_EQ(graph->serialize_session().dump(), before);
    EXPECT_EQ(graph->current_session(), path("good.json"));
}

const Damage kDamages[] = {
    {"truncated", [](const QByteArray& good) { return good.left(good.size() / 2); }},
    {"empty", [](const QByteArray&) { return QByteArray(); }},
    {"not_json", [](const QByteArray&) { return QByteArray("<xml/>"); }},
    {"a_list", [](const QByteArray&) { return QByteArray("[1, 2, 3]"); }},
    {"nodes_a_number", [](const QByteArray&) { return QByteArray(R"({"nodes": 5})"); }},
    {"node_without_type", [](const QByteArray&) { return QByteArray(R"({"nodes": {"0x1": {"name": "x"}}})"); }},
    {"bad_position", [](const QByteArray&) {
         return QByteArray(R"({"nodes": {"0x1": {"type_": "test.nodes.SourceNode", "pos": "here"}}})");
     }},
    {"bad_connection", [](const QByteArray&) {
         return QByteArray(R"({"nodes": {}, "connections": [{"out": ["0x1"]}]})");
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, DamagedSession, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Session, MissingFileRaises)
{
    EXPECT_THROW(graph->load_session(path("absent.json")), SessionError);
}

TEST_F(Session, ImportAddsNodesKeepingFreeIdsAndRenewingTakenOnes)
{
    buildSample();
    graph->save_session(path("s.json"));
    const QString firstId = graph->all_nodes()[0]->id();
    graph->import_session(path("s.json"));
    ASSERT_EQ(graph->all_nodes().size(), 6u);
    EXPECT_EQ(graph->all_nodes()[0]->id(), firstId);
    EXPECT_NE(graph->all_nodes()[3]->id(), firstId);
    // Pipes among the imported nodes follow their new ids.
    EXPECT_EQ(graph->all_nodes()[4]->get_input(QStringLiteral("many"))->connected_ports(),
              std::vector<Port*>{graph->all_nodes()[3]->get_output(QStringLiteral("out"))});
}

TEST_F(Session, UnknownTypesAreSkippedAndAnIdentifierStandsForItsOnlyClass)
{
    write(path("s.json"), R"({"nodes": {
        "n1": {"type_": "test.flow", "name": "by identifier", "custom": {"statement_1": "z"}},
        "n2": {"type_": "gone.Node", "name": "lost"},
        "n3": {"type_": "test.nodes", "name": "ambiguous"}},
      "connections": [{"out": ["n2", "out"], "in": ["n1", "in"]}]})");
    graph->load_session(path("s.json"));
    ASSERT_EQ(graph->all_nodes().size(), 1u);
    EXPECT_EQ(graph->all_nodes()[0]->type_(), QStringLiteral("test.flow.BranchNode"));
    EXPECT_EQ(graph->all_nodes()[0]->get_property(QStringLiteral("statement_1")), PropertyValue("z"));
}

TEST_F(Session, ClearSessionEmptiesTheGraphAndForgetsThePath)
{
    buildSample();
    graph->save_session(path("s.json"));
    graph->clear_session();
    EXPECT_TRUE(graph->all_nodes().empty());
    EXPECT_EQ(graph->current_session(), QString());
}

} // namespace
} // namespace nodegraph::testing
