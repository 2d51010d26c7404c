// The converter's C++ face, run inside the embedded interpreter: what other deliverables see when
// they link script_bridge instead of importing it.
#include "core/script_bridge/code_to_graph_converter.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"

#include <gtest/gtest.h>

namespace {

using plexora::script_bridge::GraphToCodeConverter;
using plexora::script_bridge::Json;

Json link(const std::string& from, const std::string& fromPort, const std::string& to, const std::string& toPort)
{
    return Json{{"out", {from, fromPort}}, {"in", {to, toPort}}};
}

Json node(const std::string& type, const std::string& name)
{
    return Json{{"type_", type}, {"name", name}};
}

TEST(ConverterCore, TiesInTheExecutionOrderFollowTheSessionOrder)
{
    Json session;
    session["nodes"] = Json::object();
    for (const char* id : {"C", "D", "B", "A"})
        session["nodes"][id] = node("basic.print.Print", id);
    session["connections"] = Json::array({link("A", "out", "C", "in"), link("B", "out", "C", "in")});
    GraphToCodeConverter converter;
    converter.convertSession(session);
    EXPECT_EQ(converter.nodeOrder(), (std::vector<std::string>{"D", "B", "A", "C"}));
}

TEST(ConverterCore, CycleMembersFollowTheOrderedNodesAndReadNoneFromLaterNodes)
{
    Json session;
    session["nodes"] = Json::object();
    session["nodes"]["X"] = node("numpy.functions.abs.numpy_functions_absNode", "first");
    session["nodes"]["Y"] = node("numpy.functions.abs.numpy_functions_absNode", "second");
    session["nodes"]["Z"] = node("basic.print.Print", "Print");
    session["connections"] = Json::array({link("X", "result", "Y", "x"), link("Y", "result", "X", "x")});
    GraphToCodeConverter converter;
    const std::string code = converter.convertSession(session);
    EXPECT_EQ(converter.nodeOrder(), (std::vector<std::string>{"Z", "X", "Y"}));
    EXPECT_NE(code.find("first = numpy.abs()\n"), std::string::npos) << code;
    EXPECT_NE(code.find("second = numpy.abs(x=first)"), std::string::npos) << code;
}

TEST(ConverterCore, ManyEqualNamesStayUniqueAndNumberedInOrder)
{
    GraphToCodeConverter converter;
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i)
        names.push_back(converter.getVariableName("n", "blur"));
    EXPECT_EQ(converter.getVariableName("n", "blur_7"), "blur_7");
    EXPECT_EQ(converter.getVariableName("n", "blur"), "blur_6");
    EXPECT_EQ(converter.getVariableName("n", "blur"), "blur_8");
    EXPECT_EQ(names, (std::vector<std::string>{"blur", "blur_2", "blur_3", "blur_4", "blur_5"}));
}

TEST(ConverterCore, LoopMembershipMatchesTheUpstreamSearchOnAChain)
{
    Json session;
    session["nodes"] = Json::object();
    session["nodes"]["L"] = node("basic.forloop.ForLoop", "Loop");
    session["connections"] = Json::array();
    std::string previous = "L";
    std::string port = "current";
    for (int i = 0; i < 50; ++i) {
        const std::string id = "n" + std::to_string(i);
        session["nodes"][id] = node("numpy.functions.abs.numpy_functions_absNode", "abs");
        session["connections"].push_back(link(previous, port, id, "x"));
        previous = id;
        port = "result";
    }
    GraphToCodeConverter converter;
    converter.convertSession(session);
    const std::set<std::string> loops{"L"};
    for (int i = 0; i < 50; ++i) {
        const std::string id = "n" + std::to_string(i);
        EXPECT_EQ(converter.loopMembership().at(id), "L");
        EXPECT_EQ(converter.identifyLoopMembership(id, loops).value_or(""), "L");
    }
    EXPECT_FALSE(converter.findParentForloop("L").has_value());
}

TEST(ConverterCore, ScriptToSessionWritesRegisteredTypes)
{
    plexora::script_bridge::CodeToGraphConverter converter;
    converter.parseCode("def main():\n    x = 5\n    for i in range(3):\n        print(i)\n    print(x)\n");
    const Json document = converter.sessionDocument("out.json");
    EXPECT_EQ(document["nodes"]["node_0"]["type_"], "basic.variable.VAR");
    EXPECT_EQ(document["nodes"]["node_1"]["type_"], "basic.forloop.ForLoop");
    EXPECT_EQ(document["nodes"]["node_2"]["type_"], "basic.print.Print");
    EXPECT_EQ(document["connections"].dump(), R"([{"out":["node_0","out"],"in":["node_2","data"]}])");
    EXPECT_EQ(document["nodes"]["node_2"]["pos"].dump(), "[250,200]");
}

} // namespace
