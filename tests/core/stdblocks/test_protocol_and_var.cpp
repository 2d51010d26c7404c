// The module's set-up and type table, the built-in push, the connected-ports filter, button rows
// and the variable node.

#include "stdblocks_fixture.hpp"

#include "core/stdblocks/button_row.hpp"
#include "core/stdblocks/stdblocks.hpp"
#include "core/stdblocks/var_node.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/port.hpp"
#include "support/gui_thread.hpp"

#include <QPushButton>
#include <QThread>
#include <QUndoStack>

#include <atomic>

using namespace stdblocks_test;
using plexora::stdblocks::VarNode;

namespace {

const QString kVar = plexora::stdblocks::VariableType;

// The table's order is part of what is checked: the expected list is compared whole, and the
// description checks further down pick entries by index, so moving or inserting a type means
// changing both.
TEST_F(BuiltinTest, TheTableListsEveryPlaceableTypeInOrderAndRegistersThem)
{
    QStringList types;
    for (const auto& entry : plexora::stdblocks::builtinNodeTypes())
        types << entry.type.type();
    const QStringList expected{"basic.backdrop.GroupingNode", "basic.variable.VAR", "basic.ifelse.IfElse",
                               "basic.ifelsemerge.IfElseMerge", "basic.forloop.ForLoop",
                               "basic.forloopcollector.ForLoopCollector", "basic.print.Print", "basic.unpack.Unpack",
                               "basic.kwargs.Kwargs", "dialog.OpenFileDialog", "dialog.OpenFolderDialog",
                               "dialog.SaveFileDialog", "dialog.SaveFolderDialog", "basic.imagedisplay.ImageDisplay",
                               "basic.intslider.IntSlider", "basic.floatslider.FloatSlider",
                               "basic.workspace.SaveToWorkspace"};
    EXPECT_EQ(types, expected);
    // Creating a node from its type string proves the registration, which the table alone would
    // not. The null check is an assertion because the next line dereferences the node.
    for (const QString& type : expected) {
        nodegraph::BaseNode* node = graph->create_node(type);
        ASSERT_NE(node, nullptr) << type.toStdString();
        EXPECT_EQ(node->type_(), type);
    }
    EXPECT_NE(dynamic_cast<nodegraph::BackdropNode*>(graph->create_node("basic.backdrop.GroupingNode")), nullptr);
    const auto& table = plexora::stdblocks::builtinNodeTypes();
    // Index 0 is the grouping node, 2 the if/else, 14 and 15 the integer and float sliders and 16
    // the workspace saver, counted from the list above.
    EXPECT_TRUE(table[0].description.isEmpty());
    EXPECT_TRUE(table[2].description.contains(QStringLiteral("Default: one condition \u2192 two outputs")));
    EXPECT_TRUE(table[14].description.startsWith(QStringLiteral("A node that outputs an integer value from a specified range.\n")));
    EXPECT_TRUE(table[15].description.contains(QStringLiteral("- One output port that outputs the current float value\n")));
    EXPECT_EQ(table[16].type.NODE_NAME, QStringLiteral("Save to ws"));
}

TEST_F(BuiltinTest, GuiThreadIsTheApplicationsThread)
{
    EXPECT_TRUE(plexora::onGuiThread());
    // Starts as true, so the final check fails if the worker's lambda does not run and store its
    // own answer.
    std::atomic<bool> elsewhere{true};
    QThread* worker = QThread::create([&elsewhere] { elsewhere = plexora::onGuiThread(); });
    {
        // This thread blocks in wait(), so it gives up the interpreter lock first; a worker that
        // needed the lock would otherwise wait for this thread while this thread waited for it.
        // The lock is taken back at the end of the block.
        py::gil_scoped_release release;
        worker->start();
        worker->wait();
    }
    // QThread::create hands ownership to the caller, and a QThread may be destroyed only once it
    // has finished, hence the wait before this.
    delete worker;
    EXPECT_FALSE(elsewhere);
}

TEST_F(BuiltinTest, APortNeverReportsAPeerWhoseNodeLeftTheGraphAndUndoBringsItBack)
{
    auto* var = add<VarNode>(kVar);
    Receiver* kept = addReceiver();
    Receiver* removed = addReceiver();
    connect(var, "out", kept, "in");
    connect(var, "out", removed, "in");
    graph->delete_node(removed);
    nodegraph::Port* out = var->get_output("out");
    // The output had two connections, and deleting one receiver leaves one visible. The size is
    // asserted before element 0 is read.
    ASSERT_EQ(out->connected_ports().size(), 1u);
    EXPECT_EQ(out->connected_ports()[0]->node(), kept);

    // The deletion is the latest command on the stack, so a single undo has to restore both the
    // node, as the same object, and its connection.
    graph->undo_stack()->undo();
    ASSERT_TRUE(graph->contains(removed));
    EXPECT_EQ(out->connected_ports().size(), 2u);
}

TEST_F(BuiltinTest, ButtonRowsHoldTheirButtonsByNameAndAutoRunRelabelsItself)
{
    using plexora::stdblocks::ButtonSpec;
    // A plain string serves as both label and name, the three-argument form gives label, name and
    // checkable flag, and a default spec is labelled "Button". The last row reuses the name "Run"
    // under the label "Again" to create a duplicate.
    plexora::stdblocks::ButtonRowPanel panel({{"Add", "Remove"},
                                              {ButtonSpec(QStringLiteral("AutoRun (off)"), QStringLiteral("AutoRun"), true), "Run"},
                                              {ButtonSpec(), ButtonSpec(QStringLiteral("Again"), QStringLiteral("Run"))}});
    QStringList labels;
    for (QPushButton* button : panel.buttons())
        labels << button->text();
    // The buttons come back flattened, row after row and left to right, and a button whose name is
    // repeated later still stays in the list.
    EXPECT_EQ(labels, (QStringList{"Add", "Remove", "AutoRun (off)", "Run", "Button", "Again"}));
    QPushButton* autoRun = panel.named("AutoRun");
    ASSERT_NE(autoRun, nullptr);
    EXPECT_TRUE(autoRun->isCheckable());
    EXPECT_FALSE(panel.named("Add")->isCheckable());
    EXPECT_EQ(autoRun->minimumWidth(), 90);
    EXPECT_EQ(panel.named("Add")->maximumHeight(), 22);
    EXPECT_EQ(panel.named("Run")->text(), QStringLiteral("Again")); // the later one of a name wins
    // Clicking a checkable button toggles it, so two clicks cover both directions of the label
    // change.
    autoRun->click();
    EXPECT_EQ(autoRun->text(), QStringLiteral("AutoRun (on)"));
    autoRun->click();
    EXPECT_EQ(autoRun->text(), QStringLiteral("AutoRun (off)"));
    EXPECT_EQ(plexora::stdblocks::ButtonRowPanel({}).buttons().size(), 0);
}

TEST_F(BuiltinTest, ButtonStyleSheetsLayOutTheFunctionNodesDeclarationsOnePerLine)
{
    // These comparisons include indentation and line breaks, so merely reformatting a style sheet
    // fails the test.
    const QString autoRun = plexora::stdblocks::nodeAutorunStyleSheet();
    EXPECT_TRUE(autoRun.startsWith(QStringLiteral("\n    QPushButton {\n        background-color: #3a3a3a;\n")));
    EXPECT_TRUE(autoRun.contains(QStringLiteral(
        "    QPushButton:checked {\n        background-color: #4a7a4a;\n        border: 1px solid #6a9a6a;\n    }\n")));
    // The pressed rule comes last because, between Qt style rules of equal specificity, the later
    // one wins: a checked button still shows the pressed colour while held down.
    EXPECT_TRUE(autoRun.endsWith(QStringLiteral("    QPushButton:pressed {\n        background-color: #68d268;\n    }\n")));
    EXPECT_TRUE(plexora::stdblocks::nodeButtonRowStyleSheet().contains(
        QStringLiteral("    QPushButton:hover {\n        background-color: #4a4a4a;\n        border: 1px solid #666;\n    }\n")));
}

// --- the variable node -------------------------------------------------------------------------

TEST_F(BuiltinTest, TypedTextBecomesAValueByTheVariableRule)
{
    // Each pair is the typed text and a Python expression for the result. Numbers tolerate
    // surrounding spaces, booleans any case, and brackets may hold JSON or Python literals. A bare
    // None or null, hexadecimal text and quoted words stay strings, quotes included, and a
    // malformed bracket such as "{x" falls back to its text.
    const std::vector<std::pair<QString, std::string>> cases{
        {"", "None"}, {"   ", "None"}, {" 42 ", "42"}, {"-7", "-7"}, {"1_000", "1000"}, {"3.5", "3.5"},
        {"1E3", "1000.0"}, {"inf", "float('inf')"}, {"TRUE", "True"}, {" false ", "False"},
        {"[true, null]", "[True, None]"}, {"[True, None]", "[True, None]"}, {"{'a': 1}", "{'a': 1}"},
        {"(1, 2)", "(1, 2)"}, {"{1, 2}", "{1, 2}"}, {"None", "'None'"}, {"null", "'null'"}, {"0x10", "'0x10'"},
        {"'abc'", "\"'abc'\""}, {" hello ", "'hello'"}, {"[1, 2", "'[1, 2'"}, {"{x", "'{x'"},
    };
    for (const auto& [typed, expected] : cases) {
        const py::object value = plexora::stdblocks::autoConvert(typed);
        const py::object wanted = pyEval(expected);
        // Equality alone is too weak, since Python holds 1000 == 1000.0 and 1 == True; comparing
        // the types as well makes "1E3" have to be a float.
        EXPECT_TRUE(value.equal(wanted) && py::type::of(value).is(py::type::of(wanted)))
            << typed.toStdString() << " gave " << py::repr(value).cast<std::string>();
    }
    // A list cannot be a dictionary key, so Python raises while building this value. Unlike a
    // malformed bracket, this error reaches the caller instead of turning into a string.
    EXPECT_THROW(plexora::stdblocks::autoConvert("{[1]: 2}"), py::error_already_set);
}

TEST_F(BuiltinTest, ANewVariableHoldsNone)
{
    auto* var = add<VarNode>(kVar);
    EXPECT_TRUE(var->getValue().is_none());
    EXPECT_TRUE(recorded(var, "out").is_none());
    // None is a stored result here: the key exists before anything has been typed.
    EXPECT_TRUE(var->outputValues().contains("out"));
    EXPECT_EQ(var->get_property("var_value"), nodegraph::PropertyValue(""));
}

TEST_F(BuiltinTest, ATypedVariableFeedsAFunctionNodeAndItsSubscribers)
{
    auto* var = add<VarNode>(kVar);
    plexora::callable::CallableBlock* twice = addFunction("def twice(a):\n    return a * 2\n", "twice");
    connect(var, "out", twice, "a");
    py::exec("seen = []", ns());
    const py::object callback = ns()["seen"].attr("append");
    var->addValueChangeCallback(callback);
    // Subscribing the same callback twice counts once, which is why a single 5 is seen below.
    var->addValueChangeCallback(callback);
    clearLogs();

    type(var, "var_value", "5");
    // The value is already in the function node's input before it runs; the run then doubles it to
    // 10.
    EXPECT_EQ(twice->get_input_value("a").cast<int>(), 5);
    EXPECT_TRUE(logged("INFO", "VAR node: Updated " + twice->name().toStdString() + ".a = 5"));
    EXPECT_EQ(py::repr(ns()["seen"]).cast<std::string>(), "[5]");
    twice->on_run_clicked();
    EXPECT_EQ(recorded(twice, "result").cast<int>(), 10);

    var->removeValueChangeCallback(callback);
    var->removeValueChangeCallback(callback); // not subscribed any more: nothing happens
    type(var, "var_value", "[1, 2]");
    EXPECT_EQ(py::len(ns()["seen"]), 1u);
    EXPECT_EQ(py::repr(var->getValue()).cast<std::string>(), "[1, 2]");
}

TEST_F(BuiltinTest, TheSameValueObjectReachesEveryReceiverAndAFailureStopsThePush)
{
    auto* var = add<VarNode>(kVar);
    Receiver* first = addReceiver();
    Receiver* second = addReceiver();
    connect(var, "out", first, "in");
    connect(var, "out", second, "in2");
    type(var, "var_value", "[1, 2]");
    ASSERT_EQ(first->count(), 1u);
    ASSERT_EQ(second->count(), 1u);
    // Receivers and the node share one Python object, not copies, so a list changed in place by
    // one of them changes for the others too.
    EXPECT_TRUE(first->value(0).is(second->value(0)));
    EXPECT_TRUE(first->value(0).is(var->getValue()));
    EXPECT_EQ(second->port(0), QStringLiteral("in2"));

    // The push follows connection order, so the refusal by the first receiver keeps 3 from
    // reaching the second, whose count stays at 1. The node still holds 3, and the error is logged
    // rather than thrown.
    first->fail = true;
    clearLogs();
    type(var, "var_value", "3");
    EXPECT_EQ(second->count(), 1u);
    EXPECT_EQ(countLogged("ERROR", "Error propagating VAR output: receiver refused the value"), 1);
    EXPECT_EQ(var->getValue().cast<int>(), 3);
}

TEST_F(BuiltinTest, FailingSubscribersAndUnconvertibleTextAreLogged)
{
    auto* var = add<VarNode>(kVar);
    Receiver* receiver = addReceiver();
    connect(var, "out", receiver, "in");
    py::exec(R"(
calls = []
def wrong_type(v):
    calls.append('type')
    raise TypeError('bad type')
def wrong_value(v):
    calls.append('value')
    raise ValueError('bad value')
def later(v):
    calls.append('later')
)", ns());
    var->addValueChangeCallback(ns()["wrong_type"]);
    var->addValueChangeCallback(ns()["later"]);
    type(var, "var_value", "1");
    EXPECT_TRUE(logged("ERROR", "Error in value change callback: bad type"));
    // A TypeError from one subscriber is logged and the next one is still called.
    EXPECT_EQ(py::repr(ns()["calls"]).cast<std::string>(), "['type', 'later']");

    // Removing and adding again moves this subscriber behind wrong_value, so it can show whether
    // the calls go on after a ValueError.
    var->removeValueChangeCallback(ns()["later"]);
    var->addValueChangeCallback(ns()["wrong_value"]);
    var->addValueChangeCallback(ns()["later"]);
    py::exec("calls.clear()", ns());
    type(var, "var_value", "2");
    // A ValueError, unlike a TypeError, ends the round of calls, so "later" is missing.
    EXPECT_EQ(py::repr(ns()["calls"]).cast<std::string>(), "['type', 'value']");
    EXPECT_TRUE(logged("ERROR", "Error updating variable value: bad value"));
    // The record keeps what the receivers were already given.
    EXPECT_EQ(var->getValue().cast<int>(), 2);
    // Receivers are served before subscribers, so they have the 2 although a subscriber failed
    // afterwards.
    EXPECT_EQ(receiver->last().cast<int>(), 2);

    const std::size_t pushes = receiver->count();
    py::exec("calls.clear()", ns());
    // Here the conversion itself fails: the variable drops to None, and neither receivers nor
    // subscribers are told, so the receiver is left with the earlier 2.
    type(var, "var_value", "{[1]: 2}");
    EXPECT_TRUE(var->getValue().is_none());
    EXPECT_EQ(receiver->count(), pushes);
    EXPECT_EQ(py::len(ns()["calls"]), 0u);
    // The log was not cleared in between, so the count covers the ValueError above and this failed
    // conversion.
    EXPECT_EQ(countLogged("ERROR", "Error updating variable value: "), 2);
}

TEST_F(BuiltinTest, TheVariableResendsItsTextAfterALoad)
{
    auto* var = add<VarNode>(kVar);
    var->set_property("var_value", nodegraph::PropertyValue("7"));
    // Calling the handler directly updates both the held value and the property text, replacing
    // the 7.
    var->onVarValueChanged("var_value", "8");
    EXPECT_EQ(var->getValue().cast<int>(), 8);
    EXPECT_EQ(text(var, "var_value"), QStringLiteral("8"));
    Receiver* receiver = addReceiver();
    connect(var, "out", receiver, "in");
    var->updateOutputValue();
    // The count of one belongs to updateOutputValue: connecting a receiver does not deliver the
    // current value by itself, so an explicit resend is needed.
    ASSERT_EQ(receiver->count(), 1u);
    EXPECT_EQ(receiver->value(0).cast<int>(), 8);
}

} // namespace
