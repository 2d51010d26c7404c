// Session files: round trips, damaged files, stored properties and ports.

#include "model_fixture.hpp"

#include "nodegraph/detail/session_codec.hpp"
#include "nodegraph/placeholder_node.hpp"

#include <QFile>
#include <QUndoStack>
#include <QTemporaryDir>

#include <string>
#include <tuple>
#include <vector>

namespace nodegraph::testing {
namespace {

class Session : public ModelTest {
protected:
    // Joins a name to the temporary directory without checking that the file exists, so it also
    // serves for files still to be written or meant to be absent.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    static QByteArray read(const QString& file)
    {
        QFile f(file);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns one. After a failed open the caller gets an empty
        // array.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    static void write(const QString& file, const QByteArray& data)
    {
        QFile f(file);
        // A failed ASSERT leaves this helper, not the test that called it. WriteOnly truncates, so
        // a second write to the same name leaves no old bytes, and the destructor of the file
        // flushes the data before a load reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    /// Three nodes, two pipes, edited properties and a grown branch node.
    void buildSample()
    {
        // Creation order matters: tests reach these nodes by index, with A at 0, B at 1 and the
        // branch at 2.
        SourceNode* a = source(QStringLiteral("A"));
        SinkNode* b = sink(QStringLiteral("B"));
        auto* branch = static_cast<BranchNode*>(graph->create_node(BranchNode::nodeType().type()));
        // Adds the output "case_2" and the property "statement_2", which a load has to rebuild
        // from the stored record.
        branch->addCase(QStringLiteral("y == 2"));
        // A fraction and a negative number show whether coordinates survive without rounding or
        // loss of sign.
        a->set_pos(10.5, -20);
        // Quotes need escaping in JSON and the umlauts take several bytes in UTF-8, so this text
        // exercises both on the way out and back.
        a->set_property(QStringLiteral("value"), "text with \"quotes\" and ünïcode");
        // Made first, so it is the first entry in the stored connections; the layout test relies
        // on that.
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
    // Comparing bytes is stricter than comparing graphs: ids, the order of nodes and pipes, and
    // the way numbers are written must also come out the same.
    EXPECT_EQ(read(path("first.json")), read(path("second.json")));
    // Saving moves the current session to the file just written, so the path loaded before it is
    // replaced.
    EXPECT_EQ(graph->current_session(), path("second.json"));
}

TEST_F(Session, FileLayoutHasNodesByIdAndConnectionsWithOutAndIn)
{
    buildSample();
    const PropertyValue session = graph->serialize_session();
    ASSERT_TRUE(session["nodes"].is_object());
    // Keys are collected in iteration order, so the check covers their order too. A mapping sorted
    // by key would give connections, graph, nodes and fail.
    std::vector<std::string> keys;
    for (auto it = session.begin(); it != session.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"graph", "nodes", "connections"}));
    const BaseNode* a = graph->all_nodes()[0];
    const BaseNode* b = graph->all_nodes()[1];
    EXPECT_EQ(session["nodes"].begin().key(), a->id().toStdString());
    EXPECT_EQ(session["nodes"][a->id().toStdString()]["custom"]["value"], a->get_property(QStringLiteral("value")));
    // The braces build an object, because each outer element is a pair that starts with a text.
    // The inner pairs hold two plain texts and therefore become lists: node id, then port name.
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
    // Emptying the graph first means the ids found later can come from the file alone.
    graph->clear_session();

    QStringList seen;
    QStringList changed;
    // The slot reads the property while the signal is being sent. Had the load set properties
    // afterwards, A would not yet have its stored name or value, and the first entry in seen would
    // differ.
    graph->node_created.connect([&](BaseNode* node) {
        seen.append(toQString(node->get_property(node->name() == "A" ? "value" : "name")));
    });
    // Connected after clear_session, so the list holds what the load reports and nothing from the
    // clearing.
    graph->session_changed.connect([&](const QString& file) { changed.append(file); });
    graph->load_session(path("s.json"));

    std::vector<QString> loaded;
    for (BaseNode* node : graph->all_nodes())
        loaded.push_back(node->id());
    EXPECT_EQ(loaded, ids);
    // value(0) gives an empty text when no signal came, so the check fails instead of reading past
    // the end of the list.
    EXPECT_EQ(seen.value(0), QStringLiteral("text with \"quotes\" and ünïcode"));
    // Comparing the whole list also proves that the load reports the session once, not once per
    // step.
    EXPECT_EQ(changed, QStringList{path("s.json")});
    EXPECT_EQ(graph->all_nodes()[0]->pos(), QPointF(10.5, -20));
}

TEST_F(Session, NodesWithDeletablePortsGetTheirStoredPortsAndProperties)
{
    buildSample();
    graph->save_session(path("s.json"));
    graph->load_session(path("s.json"));
    BaseNode* branch = graph->all_nodes()[2];
    // ASSERT, because the next line indexes the second port and must not run when it is missing.
    ASSERT_EQ(branch->output_ports().size(), 2u);
    EXPECT_EQ(branch->output_ports()[1]->name(), QStringLiteral("case_2"));
    EXPECT_EQ(branch->get_property(QStringLiteral("statement_2")), PropertyValue("y == 2"));
}

TEST_F(Session, UnknownPropertiesOfOrdinaryNodesFailTheLoadUnlessTheSetterSkipsThem)
{
    buildSample();
    PropertyValue session = graph->serialize_session();
    const std::string firstId = graph->all_nodes()[0]->id().toStdString();
    // Indexing a mutable JSON object inserts a missing key, so this adds a property that the node
    // class does not declare.
    session["nodes"][firstId]["custom"]["retired"] = 1;
    write(path("s.json"), QByteArray::fromStdString(session.dump()));
    EXPECT_THROW(graph->load_session(path("s.json")), SessionError);

    // An adaptation that skips unknown names makes the same file load.
    HookSlot<void(NodeModel&, const QString&, const PropertyValue&)>::Function previous;
    // The replacement captures previous by reference, and previous receives the old function when
    // replace returns. That order works because the hook first runs during the load below.
    previous = NodeModel::hooks().setProperty.replace(
        [&](NodeModel& model, const QString& name, const PropertyValue& value) {
            // Known names go on to the earlier setter, so the other stored properties are still
            // applied; "retired" is dropped without an error.
            if (model.has_property(name))
                previous(model, name, value);
        });
    graph->load_session(path("s.json"));
    // The hooks are reached through a static function and outlive this test. Left in place, the
    // replacement would refer to local variables that are gone when a later test sets a property.
    NodeModel::hooks().setProperty.restoreDefault();
    EXPECT_EQ(graph->all_nodes().size(), 3u);
    EXPECT_FALSE(graph->all_nodes()[0]->has_property(QStringLiteral("retired")));
}

// One way to spoil a session file. The function gets the bytes of a valid file and returns the bad
// ones; being a plain function pointer, it accepts lambdas without captures.
struct Damage {
    const char* name;
    QByteArray (*make)(const QByteArray& good);
};

// Combines the file helpers of Session with a Damage parameter, so that each table entry runs as a
// separate test.
class DamagedSession : public Session, public ::testing::WithParamInterface<Damage> {};

/// What a failed load or import must leave exactly as it was besides the graph: the undo
/// history (no entry gone, none added, no group left open).
std::string undoState(const QUndoStack& stack)
{
    // Gives a text such as "3/2 undo:1 redo:1 Move", meaning three entries of which two are done.
    // A lost or added entry changes the count, and a stray undo changes the index.
    return std::to_string(stack.count()) + "/" + std::to_string(stack.index()) + " undo:" + std::to_string(stack.canUndo())
           + " redo:" + std::to_string(stack.canRedo()) + " " + stack.undoText().toStdString();
}

TEST_P(DamagedSession, RaisesAndKeepsTheGraphTheSessionAndTheUndoHistory)
{
    buildSample();
    graph->save_session(path("good.json"));
    // Taken after the save and before the bad file exists, so a difference at the end can only
    // come from the failed calls.
    const std::string before = graph->serialize_session().dump();
    const std::string undoBefore = undoState(*graph->undo_stack());
    write(path("bad.json"), GetParam().make(read(path("good.json"))));

    // Both calls run on the same graph and the comparison follows them, so traces left by either
    // one show up.
    for (const auto& open : {&NodeGraph::load_session, &NodeGraph::import_session}) {
        try {
            (graph.get()->*open)(path("bad.json"));
            // Reached when the call returns normally. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "no SessionError";
        } catch (const SessionError& error) {
            // The quotes are part of the searched text, so the full path has to stand in the
            // message as a quoted unit.
            EXPECT_NE(std::string(error.what()).find("'" + path("bad.json").toStdString() + "'"), std::string::npos)
                << "the message names the file: " << error.what();
        }
    }
    EXPECT_EQ(graph->serialize_session().dump(), before);
    // The path of the bad file must not become current, or the next save to the current session
    // would go to it.
    EXPECT_EQ(graph->current_session(), path("good.json"));
    EXPECT_EQ(undoState(*graph->undo_stack()), undoBefore);
}

/// `depth` lists, one inside the other, around a number.
QByteArray nested(int depth)
{
    // For example, nested(3) gives "[[[1]]]". The text is built from repeated characters, so
    // making a very deep one needs no recursion.
    return QByteArray(depth, '[') + "1" + QByteArray(depth, ']');
}

// The entries range from broken JSON to valid JSON whose content does not fit a session. Several
// ignore the good file and return fixed text, so one fault stands alone.
const Damage kDamages[] = {
    {"truncated", [](const QByteArray& good) { return good.left(good.size() / 2); }},
    {"empty", [](const QByteArray&) { return QByteArray(); }},
    {"not_json", [](const QByteArray&) { return QByteArray("<xml/>"); }},
    {"a_list", [](const QByteArray&) { return QByteArray("[1, 2, 3]"); }},
    {"nodes_a_number", [](const QByteArray&) { return QByteArray(R"({"nodes": 5})"); }},
    {"node_without_type", [](const QByteArray&) { return QByteArray(R"({"nodes": {"0x1": {"name": "x"}}})"); }},
    {"bad_position", [](const QByteArray&) {
         // The type is known and the node could be created; the position is a text where a pair of
         // numbers belongs.
         return QByteArray(R"({"nodes": {"0x1": {"type_": "test.nodes.SourceNode", "pos": "here"}}})");
     }},
    {"bad_connection", [](const QByteArray&) {
         // The "out" end has a node id but no port name, and the "in" end is absent altogether.
         return QByteArray(R"({"nodes": {}, "connections": [{"out": ["0x1"]}]})");
     }},
    {"pipe_from_a_node_to_itself", [](const QByteArray&) {
         // The first connection is valid and the second joins n1 to itself. A loader that applied
         // entries as it read them would already have made both nodes and one pipe by the time it
         // failed.
         return QByteArray(R"({"nodes": {"n0": {"type_": "test.nodes.SourceNode"}, "n1": {"type_": "test.nodes.SinkNode"}},
             "connections": [{"out": ["n0", "out"], "in": ["n1", "in"]}, {"out": ["n1", "out"], "in": ["n1", "in"]}]})");
     }},
    {"two_nodes_with_one_id", [](const QByteArray&) {
         // Nodes given as a list can repeat an id, whereas in a mapping a repeated key would just
         // replace the earlier record. With two nodes called n1 the connection has no clear
         // target.
         return QByteArray(R"({"nodes": [{"id": "n1", "type_": "test.nodes.SourceNode"}, {"id": "n1", "type_": "test.nodes.SinkNode"}],
             "connections": [{"out": ["n1", "out"], "in": ["n1", "in"]}]})");
     }},
    {"port_display_name_not_a_boolean", [](const QByteArray&) {
         return QByteArray(R"({"nodes": {"b": {"type_": "test.flow.BranchNode",
             "output_ports": [{"name": "case_1", "display_name": "yes"}]}}})");
     }},
    {"port_multi_connection_not_a_boolean", [](const QByteArray&) {
         return QByteArray(R"({"nodes": {"b": {"type_": "test.flow.BranchNode",
             "input_ports": [{"name": "in", "multi_connection": 1}]}}})");
     }},
    {"port_locked_not_a_boolean", [](const QByteArray&) {
         // A key that is present with null counts as a wrong value, not as a setting left out.
         return QByteArray(R"({"nodes": {"b": {"type_": "test.flow.BranchNode",
             "output_ports": [{"name": "case_1", "locked": null}]}}})");
     }},
    {"empty_port_name_on_a_node_of_a_missing_type", [](const QByteArray&) {
         // A node of an unregistered type takes its port names from the connections, so an empty
         // name here would become a port without a name.
         return QByteArray(R"({"nodes": {"g": {"type_": "test.gone.GoneNode"}, "n1": {"type_": "test.nodes.SinkNode"}},
             "connections": [{"out": ["g", ""], "in": ["n1", "in"]}]})");
     }},
    {"port_without_a_name", [](const QByteArray&) {
         return QByteArray(R"({"nodes": {"b": {"type_": "test.flow.BranchNode", "output_ports": [{"name": ""}]}}})");
     }},
    {"unnamed_property_on_a_node_with_deletable_ports", [](const QByteArray&) {
         return QByteArray(R"({"nodes": {"b": {"type_": "test.flow.BranchNode", "custom": {"": 1}}}})");
     }},
    {"custom_property_nested_60000_deep", [](const QByteArray&) {
         // The syntax is valid and the braces balance; the depth is what makes this file fail. The
         // four closing braces end "custom", the record, "nodes" and the session.
         return R"({"nodes": {"n0": {"type_": "test.nodes.SourceNode", "custom": {"value": )" + nested(60000) + "}}}}";
     }},
    {"graph_settings_nested_100000_deep", [](const QByteArray&) {
         // The deep value sits outside "nodes", so the limit has to hold for the whole text and
         // not just for node records.
         return R"({"graph": {"grid_mode": )" + nested(100000) + "}, \"nodes\": {}}";
     }},
};

// The entry names become test names, which GoogleTest requires to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, DamagedSession, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Session, ValuesNestedUpToTheLimitLoad)
{
    // The session, "nodes", the record and "custom" take four levels; the value the rest.
    const int depth = static_cast<int>(kMaxSessionNesting) - 4;
    write(path("s.json"), R"({"nodes": {"n0": {"type_": "test.nodes.SourceNode", "custom": {"value": )" + nested(depth) + "}}}}");
    graph->load_session(path("s.json"));
    ASSERT_EQ(graph->all_nodes().size(), 1u);
    // dump writes no spaces, so its result can be compared directly with the text that was put
    // into the file.
    EXPECT_EQ(graph->all_nodes()[0]->get_property(QStringLiteral("value")).dump(), nested(depth).toStdString());
}

TEST(SessionText, ParsesAsTheLibraryDoesWithKeysGivenTwiceInSmallAndLargeMappings)
{
    // Large mappings go through an index of their keys: the order of keys and the value a
    // repeated key ends with must be what the library's own parser gives.
    std::string many = "{";
    // Each inner mapping repeats "v": for i = 5 the text is {"v": 5, "v": [5]}, which must end as
    // {"v": [5]}. Forty entries make the outer mapping a large one.
    for (int i = 0; i < 40; ++i)
        many += "\"k" + std::to_string(i) + "\": {\"v\": " + std::to_string(i) + ", \"v\": [" + std::to_string(i) + "]}, ";
    // Repeats an early key and the last one with values of other kinds, then adds a new key after
    // the repeats.
    many += R"("k3": "again", "k39": {"last": true}, "k40": null})";
    // From a small mapping where "a" ends as 3, through the large one alone and inside a repeated
    // "nodes", to a list with mixed values. 18446744073709551615 is the largest unsigned 64-bit
    // integer, which a detour through floating point would round.
    const std::vector<std::string> texts = {
        R"({"a": 1, "b": 2, "a": 3})",
        many,
        R"({"nodes": )" + many + R"(, "connections": [{"out": ["k1", "o"], "in": ["k2", "i"]}], "nodes": {"z": 1}})",
        R"([{"x": 1.5, "y": -2, "z": 18446744073709551615, "t": "\u00fc", "n": null, "e": {}, "l": []}])",
    };
    for (const std::string& text : texts) {
        const PropertyValue parsed = parseSessionText(QByteArray::fromStdString(text), QStringLiteral("t.json"));
        // The dumped texts show key order and number form, so a difference in either fails even
        // where the values agree.
        EXPECT_EQ(parsed.dump(), PropertyValue::parse(text).dump()) << text;
    }
}

TEST(SessionText, DamagedTextRaisesNamingTheFileThePlaceAndWhatIsWrong)
{
    // Columns count from 1: in {"a" 1} the digit is the sixth character, hence column 6. Rows that
    // name just a line leave the column unchecked, since place is compared as a beginning.
    const struct {
        const char* text;
        const char* place;
        const char* why;
    } cases[] = {
        {R"({"a": 1,)", "line 1", "the file ends before its data does"},
        {"[1, 2", "line 1", "the file ends before its data does"},
        {"", "line 1, column 1", "the file ends before its data does"},
        {R"({"a" 1})", "line 1, column 6", "the data cannot go on there"},
        {"{}\n []", "line 2, column 2", "the data cannot go on there"},
        {"{}\n trailing", "line 2", "a value there is no number, text, true, false or null"},
        {"{\"nodes\": {\n  \"a\": {\"name\": \"\\ud800\"}}}", "line 2",
         "a text holds the escape of half a character pair (a lone surrogate"},
        {"{\"a\": \"\\q\"}", "line 1", "a text there is not valid"},
        {"{\"a\": tru}", "line 1", "a value there is no number, text, true, false or null"},
        {"{\"a\": 1e999}", "line 1", "a number there has 5 characters, beyond the largest number a session may hold"},
    };
    // An integer of 5,000 digits, too.
    const std::string digits = "{\"a\": " + std::string(5000, '7') + "}";
    // Owning strings are needed for the texts because the long number is built at run time. The
    // other two fields can stay pointers to literals.
    std::vector<std::tuple<std::string, const char*, const char*>> table;
    for (const auto& [text, place, why] : cases)
        table.emplace_back(text, place, why);
    // The count covers the digits alone, without the key and the braces around them.
    table.emplace_back(digits, "line 1", "a number there has 5000 characters");
    for (const auto& [text, place, why] : table) {
        try {
            parseSessionText(QByteArray::fromStdString(text), QStringLiteral("bad.json"));
            ADD_FAILURE() << text;
        } catch (const SessionError& error) {
            const std::string what = error.what();
            // rfind with position 0 can match at the start only, so this checks how the message
            // begins.
            EXPECT_EQ(what.rfind(std::string("session file 'bad.json' is damaged or truncated at ") + place, 0), 0u) << what;
            EXPECT_NE(what.find(std::string(": ") + why), std::string::npos) << what;
            // The JSON library puts this marker in its own messages; finding it would mean that
            // its raw text had reached the user.
            EXPECT_EQ(what.find("json.exception"), std::string::npos) << what;
        }
    }
}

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
    // Indexes 0 to 2 are the original nodes and 3 to 5 the imported ones in the same order. Since
    // the graph still holds the saved nodes, each stored id is already taken.
    ASSERT_EQ(graph->all_nodes().size(), 6u);
    EXPECT_EQ(graph->all_nodes()[0]->id(), firstId);
    EXPECT_NE(graph->all_nodes()[3]->id(), firstId);
    // Pipes among the imported nodes follow their new ids.
    EXPECT_EQ(graph->all_nodes()[4]->get_input(QStringLiteral("many"))->connected_ports(),
              std::vector<Port*>{graph->all_nodes()[3]->get_output(QStringLiteral("out"))});
}

TEST_F(Session, UnknownTypesAreKeptAsStoredAndAnIdentifierStandsForItsOnlyClass)
{
    // Used both as input and as the expected output below, so every key has to return, including
    // "later_key", which no class here knows.
    const std::string lost = R"({"type_": "gone.Node", "name": "lost", "pos": [10, 20], "color": [1, 2, 3, 255],
            "custom": {"level": 4, "tree": {"a": [1, 2.5, null]}}, "later_key": "kept"})";
    // "test.flow" has BranchNode as its one class, so n1 resolves. "test.nodes" covers both
    // SourceNode and SinkNode, so n3 cannot be decided and stays a placeholder like n2.
    write(path("s.json"), QByteArray::fromStdString(std::string(R"({"nodes": {
        "n1": {"type_": "test.flow", "name": "by identifier", "custom": {"statement_1": "z"}},
        "n2": )") + lost + R"(,
        "n3": {"type_": "test.nodes", "name": "ambiguous"}},
      "connections": [{"out": ["n2", "out"], "in": ["n1", "in"]}, {"out": ["n3", "x"], "in": ["n2", "y"]}]})"));
    graph->load_session(path("s.json"));
    ASSERT_EQ(graph->all_nodes().size(), 3u);
    EXPECT_EQ(graph->all_nodes()[0]->type_(), QStringLiteral("test.flow.BranchNode"));
    EXPECT_EQ(graph->all_nodes()[0]->get_property(QStringLiteral("statement_1")), PropertyValue("z"));

    // The other two stand in for their types, with their values, ports and pipes.
    const std::vector<BaseNode*> kept = graph->placeholder_nodes();
    // Must hold before kept is indexed; n2 comes first and n3 second, as in the file.
    ASSERT_EQ(kept.size(), 2u);
    auto* missing = dynamic_cast<PlaceholderNode*>(kept[0]);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->id(), QStringLiteral("n2"));
    EXPECT_EQ(missing->missingType(), QStringLiteral("gone.Node"));
    // The model reports the missing type instead of a placeholder type, which is what lets a save
    // write the record under its own name.
    EXPECT_EQ(missing->model().type_(), QStringLiteral("gone.Node"));
    EXPECT_EQ(missing->name(), QStringLiteral("lost"));
    EXPECT_EQ(missing->get_property(QStringLiteral("level")), PropertyValue(4));
    // The record of n2 lists no ports. Its "out" and "y" exist because the connections name them.
    EXPECT_EQ(graph->all_nodes()[0]->get_input(QStringLiteral("in"))->connected_ports(),
              std::vector<Port*>{missing->get_output(QStringLiteral("out"))});
    EXPECT_EQ(missing->get_input(QStringLiteral("y"))->connected_ports(),
              std::vector<Port*>{kept[1]->get_output(QStringLiteral("x"))});
    EXPECT_EQ(describeMissingTypes(graph->all_nodes()),
              QStringLiteral("2 nodes of 2 types not available: gone.Node, test.nodes"));

    // Saved back as they came; an edit made on the canvas is kept.
    graph->save_session(path("again.json"));
    PropertyValue again = PropertyValue::parse(read(path("again.json")).toStdString());
    // Equal objects have equal sets of keys, so the save may neither drop a key nor add one of its
    // own.
    EXPECT_EQ(again["nodes"]["n2"], PropertyValue::parse(lost));
    EXPECT_EQ(again["connections"].size(), 2u);
    missing->set_pos(40, 50);
    missing->set_property(QStringLiteral("level"), 5);
    graph->save_session(path("again.json"));
    again = PropertyValue::parse(read(path("again.json")).toStdString());
    // JSON numbers compare by value here, so 40 and 40.0 would both match.
    EXPECT_EQ(again["nodes"]["n2"]["pos"], PropertyValue::parse("[40.0, 50.0]"));
    EXPECT_EQ(again["nodes"]["n2"]["custom"]["level"], PropertyValue(5));
    EXPECT_EQ(again["nodes"]["n2"]["later_key"], PropertyValue("kept"));
}

TEST_F(Session, APlaceholderBecomesTheRealNodeOnceItsTypeIsRegistered)
{
    // "later.Source" is not registered yet, so src starts as a placeholder with a pipe to a real
    // branch node.
    write(path("s.json"), R"({"nodes": {
        "src": {"type_": "later.Source", "name": "from later", "custom": {"value": "7"}},
        "sink": {"type_": "test.flow", "name": "sink"}},
      "connections": [{"out": ["src", "out"], "in": ["sink", "in"]}]})");
    graph->load_session(path("s.json"));
    ASSERT_EQ(graph->placeholder_nodes().size(), 1u);
    EXPECT_TRUE(graph->restore_placeholders().empty()) << "nothing is registered yet";

    std::vector<QString> adopted;
    graph->nodes_adopted.connect(graph.get(), [&](const AdoptedNodes& nodes) {
        for (BaseNode* node : nodes.nodes)
            adopted.push_back(node->id());
    });
    // The identifier and the class name together form "later.Source", the type in the file. The
    // factory returns an ordinary SourceNode, so its "value" property can take the stored "7".
    graph->register_node(NodeType{QStringLiteral("later"), QStringLiteral("Source"), QStringLiteral("Source")},
                         [] { return std::make_unique<SourceNode>(); });
    const std::vector<BaseNode*> restored = graph->restore_placeholders();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_TRUE(graph->placeholder_nodes().empty());
    BaseNode* real = graph->get_node_by_id(QStringLiteral("src"));
    // The real node is found under the stored id, so references by id stay valid after the
    // exchange.
    ASSERT_EQ(real, restored[0]);
    EXPECT_EQ(dynamic_cast<SourceNode*>(real) != nullptr, true);
    EXPECT_EQ(real->name(), QStringLiteral("from later"));
    EXPECT_EQ(real->get_property(QStringLiteral("value")), PropertyValue("7"));
    // The pipe has to end at a port of the new node; one still tied to the placeholder would fail
    // this comparison.
    EXPECT_EQ(graph->get_node_by_id(QStringLiteral("sink"))->get_input(QStringLiteral("in"))->connected_ports(),
              std::vector<Port*>{real->get_output(QStringLiteral("out"))});
    EXPECT_EQ(adopted, std::vector<QString>{QStringLiteral("src")});
    // One undo step takes the stand-in back, pipe included.
    graph->undo_stack()->undo();
    ASSERT_EQ(graph->placeholder_nodes().size(), 1u);
    EXPECT_EQ(graph->get_node_by_id(QStringLiteral("sink"))->get_input(QStringLiteral("in"))->connected_ports().size(), 1u);
}

TEST_F(Session, ClearSessionEmptiesTheGraphAndForgetsThePath)
{
    buildSample();
    // Saving sets the current path, so the last check shows that clearing the session resets it.
    graph->save_session(path("s.json"));
    graph->clear_session();
    EXPECT_TRUE(graph->all_nodes().empty());
    EXPECT_EQ(graph->current_session(), QString());
}

} // namespace
} // namespace nodegraph::testing
