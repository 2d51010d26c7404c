// The converter's C++ face, run inside the embedded interpreter: what other deliverables see when
// they link script_bridge instead of importing it.
#include "core/script_bridge/code_to_graph_converter.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

using plexora::script_bridge::GraphToCodeConverter;
using plexora::script_bridge::Json;

// nlohmann::json reads the outer braces as an object, because each inner pair starts with a
// string, and {from, fromPort} as an array, because it holds two plain strings. link("A", "out",
// "C", "in") gives {"out": ["A", "out"], "in": ["C", "in"]}, a node id followed by a port name at
// each end.
Json link(const std::string& from, const std::string& fromPort, const std::string& to, const std::string& toPort)
{
    return Json{{"out", {from, fromPort}}, {"in", {to, toPort}}};
}

Json node(const std::string& type, const std::string& name)
{
    return Json{{"type_", type}, {"name", name}};
}

// D, B and A have no inputs, so they are ready at once and keep the order in which the session
// lists them. C is listed first but waits for both A and B, so it comes last. Sorting the ids by
// name would give A, B, D, C and fail.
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

// X and Y each wait for the other, so neither becomes ready, and they follow Z in session order. X
// is written before Y exists as a variable, so its input x is left out of the call, while Y can
// already read X's variable.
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
    // The newline after the closing bracket ties the match to a call that ends the line with no
    // arguments.
    EXPECT_NE(code.find("first = numpy.abs()\n"), std::string::npos) << code;
    EXPECT_NE(code.find("second = numpy.abs(x=first)"), std::string::npos) << code;
}

// All the calls pass the same node id, yet each one yields a new name, so the id does not bring
// back an earlier answer. The numbering steps over names already taken: with blur to blur_5 and an
// explicit blur_7 in use, the next two requests for blur give blur_6 and blur_8.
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

// Only n0 is wired to the loop itself, through its port current; n1 to n49 each read result of the
// node before. Membership therefore has to carry along the whole chain, up to 50 links from L.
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
        // Moving both variables on makes the next link start at this node's result, so the loop's
        // own port is used just once.
        previous = id;
        port = "result";
    }
    GraphToCodeConverter converter;
    converter.convertSession(session);
    const std::set<std::string> loops{"L"};
    for (int i = 0; i < 50; ++i) {
        const std::string id = "n" + std::to_string(i);
        EXPECT_EQ(converter.loopMembership().at(id), "L");
        // The call is given only an id and the loop ids, so the wiring it searches has to come
        // from the session converted above. An empty optional becomes "" here and fails as a
        // mismatch instead of throwing.
        EXPECT_EQ(converter.identifyLoopMembership(id, loops).value_or(""), "L");
    }
    EXPECT_FALSE(converter.findParentForloop("L").has_value());
}

// A random graph of function nodes and loops, wired mostly forwards; with `backEdges` some wires
// point backwards and make cycles.
Json randomSession(unsigned seed, int count, bool backEdges)
{
    // The standard fixes the output sequence of mt19937, and plain remainders are used in place of
    // library distributions, whose results may differ between implementations. A seed named in a
    // failure message thus rebuilds the same graph.
    std::mt19937 random(seed);
    Json session{{"nodes", Json::object()}, {"connections", Json::array()}};
    const char* ports[] = {"current", "index", "done", "result", "out"};
    for (int i = 0; i < count; ++i) {
        const bool loop = random() % 10 == 0;
        session["nodes"]["n" + std::to_string(i)] =
            node(loop ? "basic.forloop.ForLoop" : "numpy.functions.abs.numpy_functions_absNode", "n");
    }
    // Starting at 1 keeps the remainder below from dividing by zero, and leaves n0 without a wire
    // of its own. The source index is always below i, so no node is linked to itself and, without
    // swaps, no cycle can arise.
    for (int i = 1; i < count; ++i) {
        for (int k = 0; k < 2; ++k) {
            int from = static_cast<int>(random() % i);
            int to = i;
            // The number is drawn only when backEdges is set, so the same seed gives differently
            // wired graphs for the two settings.
            if (backEdges && random() % 7 == 0)
                std::swap(from, to);
            session["connections"].push_back(link("n" + std::to_string(from), ports[random() % 5],
                                                  "n" + std::to_string(to), "x" + std::to_string(k)));
        }
    }
    return session;
}

// The execution order as the plain rule states it: a full table walk for every node released.
std::vector<std::string> plainOrder(const Json& session)
{
    std::vector<std::string> ids;
    for (const auto& [id, record] : session["nodes"].items())
        ids.push_back(id);
    // A set, because two wires may join the same pair of nodes: both wires of n1 run between n0
    // and n1. Such a pair must count once in the degree, since the walk below lowers it once for
    // each released node.
    std::map<std::string, std::set<std::string>> predecessors;
    for (const Json& c : session["connections"])
        predecessors[c["in"][0].get<std::string>()].insert(c["out"][0].get<std::string>());
    std::map<std::string, size_t> degree;
    std::deque<std::string> queue;
    for (const std::string& id : ids)
        if ((degree[id] = predecessors[id].size()) == 0)
            queue.push_back(id);
    std::vector<std::string> order;
    // Going through ids in session order for every released node is what settles ties: nodes freed
    // by the same predecessor join the queue as the session lists them. Each node is released at
    // most once, so a degree drops once for each distinct predecessor.
    while (!queue.empty()) {
        const std::string next = queue.front();
        queue.pop_front();
        order.push_back(next);
        for (const std::string& id : ids)
            if (predecessors[id].count(next) && --degree[id] == 0)
                queue.push_back(id);
    }
    // Nodes in a cycle, and those fed by one, never reach degree zero. They are added here in
    // session order, so the result names every node exactly once.
    for (const std::string& id : ids)
        if (std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    return order;
}

// Compares the converter's results with slower, direct computations on twenty graphs of 120 nodes.
// Odd seeds give graphs without cycles; even seeds allow wires that point backwards.
TEST(ConverterCore, IndexedAnalysisAgreesWithThePlainRules)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const bool backEdges = seed % 2 == 0;
        const Json session = randomSession(seed, 120, backEdges);
        GraphToCodeConverter converter;
        converter.convertSession(session);
        EXPECT_EQ(converter.nodeOrder(), plainOrder(session)) << "seed " << seed;
        std::set<std::string> loops;
        for (const auto& [id, record] : session["nodes"].items())
            if (record["type_"] == "basic.forloop.ForLoop")
                loops.insert(id);
        for (const auto& [id, record] : session["nodes"].items()) {
            if (loops.count(id))
                continue;
            const auto expected = converter.identifyLoopMembership(id, loops);
            const auto found = converter.loopMembership().find(id);
            // A node outside every loop is missing from the map and gives an empty optional from
            // the search. Both turn into an empty string, so absence on one side only shows up as
            // a difference.
            EXPECT_EQ(found == converter.loopMembership().end() ? std::string() : found->second,
                      expected.value_or(""))
                << "seed " << seed << " node " << id;
        }
    }
}

TEST(ConverterCore, ScriptToSessionWritesRegisteredTypes)
{
    plexora::script_bridge::CodeToGraphConverter converter;
    converter.parseCode("def main():\n    x = 5\n    for i in range(3):\n        print(i)\n    print(x)\n");
    const Json document = converter.sessionDocument("out.json");
    EXPECT_EQ(document["nodes"]["node_0"]["type_"], "basic.variable.VAR");
    EXPECT_EQ(document["nodes"]["node_1"]["type_"], "basic.forloop.ForLoop");
    EXPECT_EQ(document["nodes"]["node_2"]["type_"], "basic.print.Print");
    // The comparison is on the written text, so "out" has to come before "in". The single wire
    // runs from the variable x to node_2, which makes node_2 the print after the loop; print(i)
    // adds no connection.
    EXPECT_EQ(document["connections"].dump(), R"([{"out":["node_0","out"],"in":["node_2","data"]}])");
    // Comparing text also pins the number format: coordinates kept as floating point would be
    // written 250.0 and fail.
    EXPECT_EQ(document["nodes"]["node_2"]["pos"].dump(), "[250,200]");
}

} // namespace
