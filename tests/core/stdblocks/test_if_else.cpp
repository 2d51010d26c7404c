// The if/else pair: branch port names, statements and branch outputs, evaluation, the end node's
// merge, keeping the pair in step, save and load, and the script a graph of them converts to.

#include "stdblocks_fixture.hpp"

#include "core/stdblocks/branch_ports.hpp"
#include "core/stdblocks/if_else_merge.hpp"
#include "core/stdblocks/if_else_node.hpp"
#include "core/stdblocks/var_node.hpp"

#include "nodegraph/port.hpp"

#include <QPushButton>

#include <functional>
#include <string>
#include <QTemporaryDir>

using namespace stdblocks_test;
using plexora::stdblocks::IfElse;
using plexora::stdblocks::IfElseMerge;
using plexora::stdblocks::VarNode;

namespace {

// Builds if/else nodes and their end nodes in a real graph and acts on them as a user would, by
// typing, clicking and connecting pipes, then compares the values recorded on ports with expected
// ones. pair() links two nodes by writing each one's id into the other, after which adding or
// removing on one side changes the count on the other. AutoRun starts switched off, so a test has
// to run a node or click its AutoRun button before outputs can be read. Later tests carry the pair
// through saving, loading, conversion to a Python script and sessions with oversized numbers.
class IfElsePair : public BuiltinTest {
protected:
    IfElse* ifElse() { return add<IfElse>(plexora::stdblocks::IfElseType); }
    IfElseMerge* merge() { return add<IfElseMerge>(plexora::stdblocks::IfElseMergeType); }
    VarNode* variable(const QString& typed)
    {
        auto* var = add<VarNode>(plexora::stdblocks::VariableType);
        type(var, "var_value", typed);
        return var;
    }
    /// An if/else node and its end node, paired as the window pairs them.
    std::pair<IfElse*, IfElseMerge*> pair()
    {
        IfElse* start = ifElse();
        IfElseMerge* end = merge();
        // The link is stored on both sides as an id, so both nodes must exist before either
        // property is written.
        start->set_property(plexora::stdblocks::PairedNodeProperty, nodegraph::fromQString(end->id()));
        end->set_property(plexora::stdblocks::PairedNodeProperty, nodegraph::fromQString(start->id()));
        return {start, end};
    }
    // Joins the repr of each branch's recorded value in port order, with a space after every one.
    // For x = 5 and the default statement this gives "True False "; the space at the end belongs
    // to the expected text.
    std::string branches(IfElse* node)
    {
        std::string out;
        for (const QString& name : node->existingBranchPorts())
            out += py::repr(recorded(node, name)).cast<std::string>() + " ";
        return out;
    }
};

TEST(BranchPorts, NamesAndIndicesReadBackAsTheConverterReadsThem)
{
    using plexora::stdblocks::parseBranchPortIndex;
    EXPECT_EQ(plexora::stdblocks::branchPortName(0), QStringLiteral("branch 0"));
    EXPECT_EQ(plexora::stdblocks::branchPortName(-1), QStringLiteral("branch -1"));
    // Case and outer spaces do not matter, and one underscore, one space or nothing may stand
    // between word and digits. The word need not be "branch".
    for (const char* name : {"branch 3", "Branch_3", "BRANCH3", " branch 3 ", "arg_3", "out3", "out 3"})
        EXPECT_EQ(parseBranchPortIndex(QString::fromLatin1(name)), 3) << name;
    EXPECT_EQ(parseBranchPortIndex("layout_2"), 2);
    // U+0664 is the Arabic-Indic digit four.
    EXPECT_EQ(parseBranchPortIndex(QStringLiteral("branch \u0664")), 4); // any decimal digit, as Python's int
    // Each name fails for its own reason: no digits at all, two spaces before the digits, or a
    // letter after them. The result is an empty optional rather than 0, so a port without an index
    // cannot pass for branch 0.
    for (const char* name : {"", "branch", "branch  3", "branch 3a", "x", "result"})
        EXPECT_FALSE(parseBranchPortIndex(QString::fromLatin1(name)).has_value()) << name;
    for (long long index : {0LL, 7LL, 12345LL})
        EXPECT_EQ(parseBranchPortIndex(plexora::stdblocks::branchPortName(index)), index);
}

TEST_F(IfElsePair, NewNodesHaveOneStatementAndTwoBranches)
{
    IfElse* node = ifElse();
    EXPECT_EQ(inputNames(node), std::vector<QString>{"x"});
    // There is one more branch than there are statements: the last one is the else branch, true
    // when no statement holds.
    EXPECT_EQ(outputNames(node), (std::vector<QString>{"branch 0", "branch 1"}));
    EXPECT_EQ(text(node, "statement_1"), QStringLiteral("x > 0"));
    EXPECT_EQ(node->widgets(), (QStringList{"statement_1", "button_row"}));
    EXPECT_EQ(node->info(), QStringLiteral("This is the if-else control flow node."));
    // An unpaired node has the property with an empty text, so reading it needs no check for its
    // presence.
    EXPECT_EQ(node->get_property("paired_node_id"), nodegraph::PropertyValue(""));
    EXPECT_EQ(node->makeAutoRunButton()->text(), QStringLiteral("AutoRun (off)"));

    IfElseMerge* end = merge();
    EXPECT_EQ(inputNames(end), (std::vector<QString>{"branch 0", "branch 1"}));
    EXPECT_EQ(outputNames(end), std::vector<QString>{"out"});
    EXPECT_EQ(end->branchCount(), 2);
    EXPECT_EQ(end->info(), QStringLiteral("Ends multiple If-Else branches and returns the first non-None value."));
}

TEST_F(IfElsePair, AddAndRemoveKeepThePairInStepAndTellTheGraph)
{
    auto [start, end] = pair();
    int notices = 0;
    // Only changes announced under the name "ports" are counted; any other property adds 0.
    graph->property_changed.connect([&notices](nodegraph::BaseNode*, const QString& name, const nodegraph::PropertyValue&) {
        notices += name == QLatin1String("ports");
    });
    // This pipe is made before the first add. It must still be there afterwards, which shows that
    // the existing ports are kept and not built anew.
    Receiver* onBranchOne = addReceiver();
    connect(start, "branch 1", onBranchOne, "in");

    start->onAddStatementClicked();
    EXPECT_EQ(text(start, "statement_2"), QStringLiteral("True"));
    EXPECT_EQ(outputNames(start), (std::vector<QString>{"branch 0", "branch 1", "branch 2"}));
    EXPECT_EQ(end->branchCount(), 3);
    EXPECT_EQ(inputNames(end).back(), QStringLiteral("branch 2"));
    // One click changes the ports of two nodes but gives a single "ports" notice.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(start->get_output("branch 1")->connected_ports().size(), 1u);

    // Adding on the end node works backwards too: the start node gets its third statement to match
    // the fourth branch.
    end->onAddClicked();
    EXPECT_EQ(start->statementCount(), 3);
    EXPECT_EQ(end->branchCount(), 4);
    EXPECT_EQ(notices, 2);
    // Nine clicks take the node from 3 to 12 statements. Two-digit numbers matter here: sorted by
    // name, statement_10 would come before statement_2, while the widgets must stay in numeric
    // order.
    for (int i = 4; i <= 12; ++i)
        start->onAddStatementClicked();
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("statement_%1").arg(i);
    EXPECT_EQ(start->widgets(), expected + QStringList{"button_row"});

    // With twelve statements "branch 12" is the else branch, the last port and so the one a
    // removal takes. Its pipe has to go with it.
    Receiver* onLast = addReceiver();
    connect(start, "branch 12", onLast, "in");
    start->onRemoveStatementClicked();
    EXPECT_EQ(start->get_widget("statement_12"), nullptr);
    EXPECT_FALSE(start->has_property("statement_12"));
    EXPECT_EQ(start->get_output("branch 12"), nullptr);
    EXPECT_EQ(onLast->get_input("in")->connected_ports().size(), 0u);
    EXPECT_EQ(end->branchCount(), 12);
    EXPECT_EQ(static_cast<int>(inputNames(end).size()), 12);

    // A request for 1 is raised to the minimum of two inputs. From here the pair is out of step, 2
    // inputs against 11 statements, until the next call.
    end->setBranchCount(1);
    EXPECT_EQ(end->branchCount(), 2);
    EXPECT_EQ(start->statementCount(), 11); // a count taken from the partner is not passed back
    // -2 is raised to one statement, which makes two branches and matches the end node again.
    start->setStatementCount(-2);
    EXPECT_EQ(start->statementCount(), 1);
    // Clearing the log first ensures that both warnings come from the two clicks below, which are
    // refused because each node is at its minimum.
    clearLogs();
    start->onRemoveStatementClicked();
    end->onRemoveClicked();
    EXPECT_TRUE(logged("WARNING", "Cannot remove: At least one statement must remain"));
    EXPECT_TRUE(logged("WARNING", "If-Else-End: at least two branch inputs must remain"));
    EXPECT_EQ(outputNames(start), (std::vector<QString>{"branch 0", "branch 1"}));
}

TEST_F(IfElsePair, StatementsRouteTheUpstreamValue)
{
    IfElse* node = ifElse();
    VarNode* var = variable("5");
    connect(var, "out", node, "x");
    node->onRunClicked();
    EXPECT_EQ(branches(node), "True False ");
    type(var, "var_value", "-3");
    node->onRunClicked();
    EXPECT_EQ(branches(node), "False True ");
    // With the field empty, x cannot be compared with 0. The error is logged once and the
    // statement counts as not matched, so the else branch gets True.
    type(var, "var_value", "");
    clearLogs();
    node->onRunClicked();
    EXPECT_EQ(branches(node), "False True ");
    EXPECT_EQ(countLogged("ERROR", "  Statement 1: Error evaluating 'x > 0' - '>' not supported"), 1);

    // Three statements now give four branches. A list is no str, a blank statement counts as
    // False, and len([1, 2, 3]) > 2 holds, so only "branch 2" is True.
    node->onAddStatementClicked();
    node->onAddStatementClicked();
    type(node, "statement_1", "isinstance(x, str)");
    type(node, "statement_2", "  ");
    type(node, "statement_3", "len(x) > 2");
    type(var, "var_value", "[1, 2, 3]");
    node->onRunClicked();
    EXPECT_EQ(branches(node), "False False True False ");

    // Without an upstream value every branch becomes None, the else branch included. None means
    // "not evaluated" and differs from False, which means "evaluated and not taken".
    graph->delete_node(var);
    node->onRunClicked();
    EXPECT_EQ(branches(node), "None None None None ");
}

TEST_F(IfElsePair, AutoRunEvaluatesOnEveryChangeAndDisconnectClears)
{
    IfElse* node = ifElse();
    VarNode* var = variable("1");
    connect(var, "out", node, "x");
    EXPECT_EQ(py::len(node->outputValues()), 0u); // AutoRun is off: nothing evaluated yet
    // Switching AutoRun on evaluates at once, without waiting for the next change.
    node->makeAutoRunButton()->click();
    EXPECT_EQ(branches(node), "True False ");
    type(var, "var_value", "-1");
    EXPECT_EQ(branches(node), "False True ");
    // Editing a statement evaluates again just as a new input does: x is still -1, so "x < 0" now
    // takes the first branch.
    type(node, "statement_1", "x < 0");
    EXPECT_EQ(branches(node), "True False ");
    var->get_output("out")->disconnect_from(node->get_input("x"));
    EXPECT_EQ(branches(node), "None None ");
}

TEST_F(IfElsePair, TheEndNodePassesTheFirstValueThatIsNotNone)
{
    IfElseMerge* end = merge();
    Receiver* receiver = addReceiver();
    connect(end, "out", receiver, "in");
    // Values are handed straight to the inputs, without pipes. With AutoRun off they are stored
    // and nothing is sent on until the run.
    end->updateInputWidget("branch 0", py::none());
    end->updateInputWidget("branch 1", py::int_(7));
    EXPECT_TRUE((receiver->count() == 0));
    end->onRunClicked();
    EXPECT_EQ(recorded(end, "out").cast<int>(), 7);
    // 0 is falsy in Python but is not None, so it wins over the 7 on "branch 1". The merge must
    // test for None and not for truth.
    end->updateInputWidget("branch 0", py::int_(0));
    end->makeAutoRunButton()->click();
    EXPECT_EQ(recorded(end, "out").cast<int>(), 0);
    // With AutoRun on each change is merged again. Once both branches hold None, None itself is
    // sent, so receivers do not keep the old value.
    end->updateInputWidget("branch 0", py::none());
    end->updateInputWidget("branch 1", py::none());
    EXPECT_TRUE(receiver->last().is_none());
    end->updateInputWidget("arg_1", py::int_(9));
    EXPECT_TRUE(recorded(end, "out").is_none()); // "branch 1" holds None and hides "arg_1"

    IfElseMerge* older = merge();
    older->updateInputWidget("arg_0", py::int_(5));
    older->onRunClicked();
    EXPECT_EQ(recorded(older, "out").cast<int>(), 5); // no "branch 0" entry: "arg_0" serves
}

TEST_F(IfElsePair, SeveralStatementsRouteFunctionNodesIntoTheEndNode)
{
    auto [start, end] = pair();
    start->onAddStatementClicked();
    type(start, "statement_1", "x > 100");
    type(start, "statement_2", "x > 10");
    VarNode* var = variable("42");
    auto* root = addFunction("import math\ndef root(x):\n    return math.sqrt(x)\n", "root");
    auto* half = addFunction("def half(x):\n    return x / 2\n", "half");
    auto* neg = addFunction("def neg(x):\n    return -x\n", "neg");
    const std::vector<plexora::callable::CallableBlock*> arms{root, half, neg};
    // The position in `arms` is the branch index: each arm takes the variable as its argument,
    // branch i as its switch, and returns its result to input i of the end node.
    for (std::size_t i = 0; i < arms.size(); ++i) {
        connect(var, "out", arms[i], "x");
        connect(start, plexora::stdblocks::branchPortName(static_cast<long long>(i)), arms[i], "switch");
        connect(arms[i], "result", end, plexora::stdblocks::branchPortName(static_cast<long long>(i)));
    }
    connect(var, "out", start, "x");
    end->makeAutoRunButton()->click();
    // The start node runs first so that the switches are set before any arm runs. The end node
    // needs no call, since its AutoRun merges results as they arrive.
    auto run = [&] {
        start->onRunClicked();
        for (auto* arm : arms)
            arm->on_run_clicked();
    };
    run();
    // 42 fails "x > 100" and passes "x > 10", giving 42 / 2. Had the first arm left its square
    // root on "branch 0", that value would have won.
    EXPECT_EQ(recorded(end, "out").cast<double>(), 21.0);
    type(var, "var_value", "400");
    run();
    // 400 passes both statements, but the first one decides: the square root of 400 is 20.
    EXPECT_EQ(recorded(end, "out").cast<double>(), 20.0);
    type(var, "var_value", "3");
    run();
    // 3 reaches the else arm. The 20.0 of the previous run must be gone from "branch 0" by now, or
    // the merge would still pick it.
    EXPECT_EQ(recorded(end, "out").cast<int>(), -3);
}

TEST_F(IfElsePair, SaveAndLoadRestoreStatementsBranchesAndPairing)
{
    auto [start, end] = pair();
    start->onAddStatementClicked();
    start->onAddStatementClicked();
    type(start, "statement_2", "x == 2");
    type(start, "statement_3", "x == 3");
    Receiver* receiver = addReceiver();
    // "branch 3" is the else port of three statements. A new node has only two branches, so this
    // pipe can come back only if the load makes the extra ports.
    connect(start, "branch 3", receiver, "in");
    connect(end, "out", receiver, "in2");
    // The ids are copied because the old pointers must not be used once the session is cleared; a
    // load keeps ids, so the nodes are found again by them.
    const QString startId = start->id();
    const QString endId = end->id();
    QTemporaryDir dir;
    const QString path = dir.filePath("pair.json");
    graph->save_session(path);

    graph->clear_session();
    graph->load_session(path);
    // Nodes that have something to restore after a load get the call here; for the others the cast
    // gives null and they are skipped.
    for (nodegraph::BaseNode* node : graph->all_nodes()) {
        if (auto* restorable = dynamic_cast<plexora::stdblocks::SessionRestorable*>(node))
            restorable->restoreFromSession();
    }
    auto* loadedStart = dynamic_cast<IfElse*>(graph->get_node_by_id(startId));
    auto* loadedEnd = dynamic_cast<IfElseMerge*>(graph->get_node_by_id(endId));
    ASSERT_NE(loadedStart, nullptr);
    ASSERT_NE(loadedEnd, nullptr);
    EXPECT_EQ(loadedStart->statementCount(), 3);
    EXPECT_EQ(text(loadedStart, "statement_3"), QStringLiteral("x == 3"));
    EXPECT_EQ(loadedStart->widgets(), (QStringList{"statement_1", "statement_2", "statement_3", "button_row"}));
    EXPECT_EQ(outputNames(loadedStart), (std::vector<QString>{"branch 0", "branch 1", "branch 2", "branch 3"}));
    EXPECT_EQ(loadedStart->get_output("branch 3")->connected_ports().size(), 1u);
    EXPECT_EQ(loadedEnd->branchCount(), 4);
    EXPECT_EQ(plexora::stdblocks::pairedNode(*loadedStart), loadedEnd);
    EXPECT_EQ(plexora::stdblocks::pairedNode(*loadedEnd), loadedStart);

    // Still in step after the load, both ways.
    loadedStart->onRemoveStatementClicked();
    EXPECT_EQ(loadedEnd->branchCount(), 3);
    EXPECT_FALSE(loadedStart->has_property("statement_3"));
    // The third statement comes back with the default "True" and not with "x == 3", because its
    // removal dropped the stored property.
    loadedEnd->onAddClicked();
    EXPECT_EQ(loadedStart->statementCount(), 3);
    EXPECT_EQ(text(loadedStart, "statement_3"), QStringLiteral("True"));
}

TEST_F(IfElsePair, AnEndNodeLoadedWithGapsCountsToItsHighestBranch)
{
    IfElseMerge* end = merge();
    // Inputs 0 to 3 exist, then 1 and 2 are deleted. The count after restoring is the highest
    // index plus one, 3 + 1 = 4, not the two ports present, and the gaps stay unfilled.
    end->setBranchCount(4);
    end->delete_input("branch 1");
    end->delete_input("branch 2");
    end->restoreFromSession();
    EXPECT_EQ(end->branchCount(), 4);
    EXPECT_EQ(inputNames(end), (std::vector<QString>{"branch 0", "branch 3"}));
    // Removing takes away index 3 and lowers the count to 3, although "branch 0" is then the only
    // port left.
    end->onRemoveClicked();
    EXPECT_EQ(end->branchCount(), 3);
    EXPECT_EQ(inputNames(end), std::vector<QString>{"branch 0"});
}

TEST_F(IfElsePair, AGraphOfTheseNodesConvertsToAScriptThatRuns)
{
    auto [start, end] = pair();
    start->onAddStatementClicked();
    type(start, "statement_1", "x > 100");
    type(start, "statement_2", "x > 10");
    VarNode* var = variable("42");
    // The node's name becomes the variable's name in the script, and x in the statements is
    // replaced by it.
    var->set_name("area");
    // Functions named the way the library wrapper names numpy's, so the script calls numpy.
    const char* source = "import numpy\ndef round(a):\n    return numpy.round(a)\ndef sum(a):\n    return numpy.sum(a)\n"
                         "def mean(a):\n    return numpy.mean(a)\n";
    const std::vector<plexora::callable::CallableBlock*> arms{
        addFunction(source, "round", "numpy.functions.round", "numpy_functions_roundNode"),
        addFunction(source, "sum", "numpy.functions.sum", "numpy_functions_sumNode"),
        addFunction(source, "mean", "numpy.functions.mean", "numpy_functions_meanNode")};
    connect(var, "out", start, "x");
    for (std::size_t i = 0; i < arms.size(); ++i) {
        connect(var, "out", arms[i], "a");
        connect(start, plexora::stdblocks::branchPortName(static_cast<long long>(i)), arms[i], "switch");
        connect(arms[i], "result", end, plexora::stdblocks::branchPortName(static_cast<long long>(i)));
    }
    QTemporaryDir dir;
    const QString session = dir.filePath("graph.json");
    const QString script = dir.filePath("graph.py");
    graph->save_session(session);
    // The converter reads the saved file and not the live graph, so the session has to be saved
    // first.
    py::module_::import("orvane_ext_plexora.core.script_bridge")
        .attr("graph_to_code")(session.toStdString(), script.toStdString());
    const std::string code =
        py::str(py::module_::import("pathlib").attr("Path")(script.toStdString()).attr("read_text")()).cast<std::string>();
    EXPECT_NE(code.find("area = 42"), std::string::npos) << code;
    EXPECT_NE(code.find("if area > 100:"), std::string::npos) << code;
    EXPECT_NE(code.find("elif area > 10:"), std::string::npos) << code;
    EXPECT_NE(code.find("numpy.sum(a=area)"), std::string::npos) << code;
    EXPECT_NE(code.find("numpy.mean(a=area)"), std::string::npos) << code;
    // An empty dictionary gives the script nothing from outside: it must bring its own imports and
    // names.
    py::dict globals;
    EXPECT_NO_THROW(py::exec(code, globals)) << code;
}

} // namespace

namespace {

// A session may name conditions and branches far past what a pair can hold: such a session is
// refused as damaged, before the graph changes, instead of building millions of inputs.
TEST_F(IfElsePair, StoredCountsPastTheLimitAreRefusedAndTheGraphStays)
{
    ifElse();
    merge();
    // The undamaged session is taken once and each case changes a copy of it, so no damage carries
    // over to the next case. The ids below rely on nodes being listed in the order they were made.
    const nodegraph::PropertyValue good = graph->serialize_session();
    const QString ifId = graph->all_nodes()[0]->id();
    const QString mergeId = graph->all_nodes()[1]->id();
    const struct {
        std::string what;
        std::function<void(nodegraph::PropertyValue&)> damage;
        bool refused;
    } cases[] = {
        {"condition 5000000",
         [&](nodegraph::PropertyValue& s) { s["nodes"][ifId.toStdString()]["custom"]["statement_5000000"] = "True"; },
         true},
        {"condition past 64 bits",
         [&](nodegraph::PropertyValue& s) {
             // Twenty digits exceed even an unsigned 64-bit number (about 1.8e19), so the refusal
             // cannot depend on the number being converted first.
             s["nodes"][ifId.toStdString()]["custom"]["statement_99999999999999999999"] = "True";
         },
         true},
        {"condition at the limit",
         [&](nodegraph::PropertyValue& s) { s["nodes"][ifId.toStdString()]["custom"]["statement_1000"] = "True"; },
         false},
        {"branch 9999999999",
         [&](nodegraph::PropertyValue& s) {
             // This index fits 64 bits but not 32. Cut down to 32 bits it would become 1410065407,
             // so the check belongs before any narrowing.
             s["nodes"][mergeId.toStdString()]["input_ports"].push_back({{"name", "branch 9999999999"}});
         },
         true},
        {"branch past 64 bits",
         [&](nodegraph::PropertyValue& s) {
             s["nodes"][mergeId.toStdString()]["input_ports"].push_back({{"name", "branch 99999999999999999999"}});
         },
         true},
    };
    for (const auto& c : cases) {
        nodegraph::PropertyValue session = good;
        c.damage(session);
        if (c.refused) {
            EXPECT_THROW(graph->deserialize_session(session), nodegraph::SessionError) << c.what;
            // Two nodes must remain after a refusal. This also holds for the cases after the
            // accepted one, since a load replaces the graph's nodes and does not add to them.
            EXPECT_EQ(graph->all_nodes().size(), 2u) << c.what;
        } else {
            EXPECT_NO_THROW(graph->deserialize_session(session)) << c.what;
        }
    }
}

} // namespace
