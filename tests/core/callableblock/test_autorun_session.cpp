// AutoRun through a chain with the event loop turning, the debounce, the control panel, and
// the node's properties across a session save and load.

#include "callable_fixture.hpp"

#include "core/callableblock/autorun_wave.hpp"
#include "core/callableblock/control_panel.hpp"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLayout>
#include <QTimer>

#include <functional>
#include <utility>

using namespace callable_test;

namespace {

// Drives function nodes through AutoRun while the event loop turns, and checks which Python calls
// happen, in what order and with what result. The tests define Python functions in `ns`, build
// nodes from them, edit parameters with `type()` and then poll a node's state with `waitFor`,
// since a debounced run comes after the edit has returned. The Python lists `runs` and `order`
// count the calls from inside the function body, so a run that fails on missing input leaves no
// trace there. Tests that run nodes during setup clear the list before the step they measure. The
// last test takes a node through a saved and reloaded session.
class AutoRun : public CallableTest {
protected:
    void SetUp() override
    {
        CallableTest::SetUp();
        // The append comes before the numpy call, so a call counts as soon as the function is
        // entered, even if numpy then raises.
        define("import numpy\nruns = []\n"
               "def add(x1, x2):\n    runs.append(1)\n    return numpy.add(x1, x2)\n",
               "add");
    }
    std::size_t runs() { return py::len(ns["runs"]); }
};

// Three nodes each add 1 to what they receive, so an edit of the first x1 to [1, 2] must reach the
// last one as [4, 5], which numpy prints as "[4 5]" without a comma.
TEST_F(AutoRun, ChainRecomputesAfterAnEdit)
{
    std::vector<CallableBlock*> chain;
    for (int i = 0; i < 3; ++i) {
        chain.push_back(addFunctionNode(ns["add"], QStringLiteral("Add")));
        type(chain.back(), "x2", "1");
        if (i > 0)
            connect(chain[i - 1], "result", chain[i], "x1");
    }
    for (CallableBlock* node : chain)
        node->makeControlPanel()->set_autorun(true);
    // The first node has no x1 yet, so its AutoRun run ends in an error. Waiting for that keeps
    // the run caused by switching on apart from the one the edit below starts.
    ASSERT_TRUE(waitFor([&] { return chain.front()->isResultError(); }));
    type(chain.front(), "x1", "[1, 2]");
    // The text is compared as well as the state, and the state is tested first, so the output is
    // read only once there is a valid result.
    ASSERT_TRUE(waitFor([&] {
        return chain.back()->isResultValid()
            && py::str(chain.back()->outputValues()["result"]).cast<std::string>() == "[4 5]";
    })) << chain.back()->lastErrorMessage().value_or("no error");
    for (CallableBlock* node : chain)
        EXPECT_TRUE(node->isResultValid());
    // Shows that the first node ran by way of its debounce and not straight from the edit.
    EXPECT_TRUE(logged("INFO", "AutoRun triggered for Add (debounced)"));
}

// Edits that follow each other without a turn of the event loop must collapse into one call that
// sees the last value: 1 + 3 = 4.
TEST_F(AutoRun, BurstOfEditsRunsOnce)
{
    CallableBlock* node = addFunctionNode(ns["add"]);
    type(node, "x1", "1");
    node->makeControlPanel()->set_autorun(true);
    // Switching AutoRun on runs the stale node once; x2 is missing, so it fails without a call.
    ASSERT_TRUE(waitFor([&] { return node->isResultError(); }));
    type(node, "x2", "1");
    type(node, "x2", "2");
    type(node, "x2", "3");
    // No event has been processed since the first of the three edits, so the debounce cannot have
    // fired yet.
    EXPECT_EQ(runs(), 0u);
    ASSERT_TRUE(waitFor([&] { return node->isResultValid(); }));
    // Leaves time for a surplus run to show itself; without the pause a second call could come
    // after the count is read.
    pause(120);
    EXPECT_EQ(runs(), 1u);
    EXPECT_EQ(node->outputValues()["result"].cast<int>(), 4);
}

// The Python frame has bound x2 = 1 before the edit arrives, so the first call returns 1 + 1 = 2
// although the parameter is 5 by then. The node keeps that 2 on its output but stays stale, and
// the next run gives 1 + 5 = 6.
TEST_F(AutoRun, AParameterChangedWhileItRunsLeavesTheResultStaleUntilItRunsAgain)
{
    CallableBlock* node = nullptr;
    // Lets the edit happen in the first call alone. If later calls edited too, the node might go
    // stale again in each run and the wait for a valid result might never end.
    bool edited = false;
    // The edit arrives while the call is going on (as one that events processed inside it bring).
    ns["edit"] = py::cpp_function([&] {
        if (!std::exchange(edited, true))
            node->set_property("x2", "5");
    });
    // The callback holds `node` by reference, and the pointer is still null when the callback is
    // made. This assignment has to come before the first run, which is what calls `edit`.
    node = addFunctionNode(define("def during(x1, x2):\n    edit()\n    runs.append(1)\n    return x1 + x2\n",
                                  "during"));
    type(node, "x1", "1");
    type(node, "x2", "1");
    node->on_run_clicked();
    EXPECT_EQ(node->outputValues()["result"].cast<int>(), 2);
    EXPECT_FALSE(node->isResultValid()) << "shown valid for a result of the old parameters";
    // Neither valid nor failed is the stale state, and that is what makes switching AutoRun on
    // below start another run.
    EXPECT_FALSE(node->isResultError());
    node->makeControlPanel()->set_autorun(true);
    ASSERT_TRUE(waitFor([&] { return node->isResultValid(); }));
    EXPECT_EQ(node->outputValues()["result"].cast<int>(), 6);
}

// Switching on starts a run when the result is stale, and leaves a valid one alone. An edit made
// while AutoRun is off marks the node stale without scheduling anything, so the run comes when
// AutoRun is switched on again.
TEST_F(AutoRun, SwitchingOnRunsOnlyAnInvalidNode)
{
    CallableBlock* node = addFunctionNode(ns["add"]);
    type(node, "x1", "1");
    type(node, "x2", "1");
    node->on_run_clicked();
    ASSERT_TRUE(node->isResultValid());
    // Drops the call made by the run click, so the counts below start from zero.
    ns["runs"].attr("clear")();
    node->makeControlPanel()->set_autorun(true);
    pause(120);
    EXPECT_EQ(runs(), 0u);
    node->makeControlPanel()->set_autorun(false);
    type(node, "x2", "5");
    pause(120);
    EXPECT_EQ(runs(), 0u);
    node->makeControlPanel()->set_autorun(true);
    ASSERT_TRUE(waitFor([&] { return runs() == 1; }));
}

// Both inputs are missing, so the node first fails. With the switch off the call is skipped before
// missing inputs matter, and the same node becomes valid with None on its output.
TEST_F(AutoRun, SwitchOffWithAutoRunSendsNone)
{
    CallableBlock* node = addFunctionNode(ns["add"]);
    node->makeControlPanel()->set_autorun(true);
    ASSERT_TRUE(waitFor([&] { return node->isResultError(); }));
    node->set_property("input_switch", false);
    ASSERT_TRUE(waitFor([&] { return node->isResultValid(); }));
    EXPECT_TRUE(node->outputValues()["result"].is_none());
}

TEST_F(AutoRun, TheNodeHoldsTheSwitchAndAutoRunStateItsButtonsShow)
{
    CallableBlock* node = addFunctionNode(ns["add"]);
    auto* switchButton = qobject_cast<QPushButton*>(node->switchWidget()->make());
    QPushButton* autorunButton = node->makeControlPanel()->autorunButton();
    // The cast gives null if the widget is not a push button, so this must hold before the clicks
    // below use the pointer.
    ASSERT_NE(switchButton, nullptr);
    EXPECT_TRUE(node->switchOn());
    EXPECT_FALSE(node->autorunOn());

    // The user's clicks set the node's state.
    switchButton->click();
    EXPECT_FALSE(node->switchOn());
    EXPECT_FALSE(node->inputValues()["switch"].cast<bool>());
    EXPECT_EQ(switchButton->text(), QStringLiteral("Switch (off)"));
    autorunButton->click();
    EXPECT_TRUE(node->autorunOn());
    EXPECT_EQ(autorunButton->text(), QStringLiteral("AutoRun (on)"));
    // The node has no x1 or x2, so it can become valid here only because the skipped call does not
    // ask for them.
    ASSERT_TRUE(waitFor([&] { return node->isResultValid(); }));
    EXPECT_EQ(runs(), 0u) << "switched off: the call is skipped";

    // The node's state set in code, by a property or by a pushed value shows on the buttons.
    struct Case {
        const char* what;
        std::function<void()> act;
        bool on;
    };
    // The order matters: the click above left the switch off, and the rows go on, off, on, off.
    // Each row therefore has to change the state, and none can pass because the previous value was
    // already right.
    const Case cases[] = {
        {"setSwitchOn(true)", [&] { node->setSwitchOn(true); }, true},
        {"input_switch 'off'", [&] { node->set_property("input_switch", nodegraph::PropertyValue("off")); }, false},
        {"pushed True", [&] { node->updateInputWidget(QStringLiteral("switch"), py::bool_(true)); }, true},
        {"pushed 0", [&] { node->updateInputWidget(QStringLiteral("switch"), py::int_(0)); }, false},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(node->switchOn(), c.on) << c.what;
        EXPECT_EQ(node->inputValues()["switch"].cast<bool>(), c.on) << c.what;
        EXPECT_EQ(switchButton->isChecked(), c.on) << c.what;
        EXPECT_EQ(switchButton->text(), c.on ? QStringLiteral("Switch (on)") : QStringLiteral("Switch (off)")) << c.what;
    }
    // Here the state goes from the node to the button; the panel call further down takes it the
    // other way, from the panel to the node.
    node->setAutorun(false);
    EXPECT_FALSE(node->autorunOn());
    EXPECT_FALSE(autorunButton->isChecked());
    EXPECT_EQ(autorunButton->text(), QStringLiteral("AutoRun (off)"));
    node->makeControlPanel()->set_autorun(true);
    EXPECT_TRUE(node->autorunOn());
}

// Uses a panel without a node, so the signals counted come from the panel's own buttons and
// setter. The spies are created first because they record only what is emitted after they are
// connected.
TEST_F(AutoRun, ControlPanelSignals)
{
    plexora::callable::BaseFuncControlPanel panel;
    QSignalSpy changed(&panel, &plexora::callable::BaseFuncControlPanel::autorun_changed);
    QSignalSpy run(&panel, &plexora::callable::BaseFuncControlPanel::run_clicked);
    panel.set_autorun(true);
    // Repeating the current state must emit nothing, hence one signal after two calls.
    panel.set_autorun(true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_EQ(panel.autorunButton()->text(), QStringLiteral("AutoRun (on)"));
    panel.autorunButton()->click();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(panel.autorunButton()->text(), QStringLiteral("AutoRun (off)"));
    panel.runButton()->click();
    EXPECT_EQ(run.count(), 1);
    EXPECT_EQ(panel.autorunButton()->minimumWidth(), 90);
    EXPECT_EQ(panel.runButton()->minimumWidth(), 60);
    EXPECT_EQ(panel.layout()->spacing(), 5);
}

// The output is read straight after the click with no wait, so the run has to finish inside the
// click. AutoRun is off and plays no part.
TEST_F(AutoRun, RunButtonEvaluates)
{
    CallableBlock* node = addFunctionNode(ns["add"]);
    type(node, "x1", "2");
    type(node, "x2", "3");
    node->makeControlPanel()->runButton()->click();
    EXPECT_EQ(node->outputValues()["result"].cast<int>(), 5);
}

// Gives the wave tests functions that append their `tag` to `order` when called, so the list reads
// as the sequence of runs.
class AutoRunWave : public CallableTest {
protected:
    void SetUp() override
    {
        CallableTest::SetUp();
        define("order = []\n"
               "def step(v, tag='?'):\n    order.append(tag)\n    return v + 1\n"
               "def join(p, q, tag='?'):\n    order.append(tag)\n    return p + q\n",
               "step");
    }
    // Uses one string as node name and as `tag`, so an entry in `order` identifies the node that
    // ran.
    CallableBlock* node(const char* function, const QString& name)
    {
        CallableBlock* made = addFunctionNode(ns[function], name);
        type(made, "tag", name);
        return made;
    }
    std::vector<std::string> order()
    {
        std::vector<std::string> names;
        for (py::handle name : ns["order"])
            names.push_back(py::str(name).cast<std::string>());
        return names;
    }
    static void autorunOn(const std::vector<CallableBlock*>& nodes)
    {
        for (CallableBlock* each : nodes)
            each->makeControlPanel()->set_autorun(true);
    }
};

// With v = 0 the values are a = 1, b = 2, c = 3 and d = 1 + 3 = 4; with v = 10 they are 11, 12, 13
// and 24. If d ran as soon as a's value arrived, it would add 11 to the old 3 and appear twice in
// `order`.
TEST_F(AutoRunWave, EachNodeOfADiamondRunsOnceAfterAllItsInputs)
{
    // a -> b -> c -> d and a -> d: d waits for c, which waits for b.
    CallableBlock* a = node("step", "a");
    CallableBlock* b = node("step", "b");
    CallableBlock* c = node("step", "c");
    CallableBlock* d = node("join", "d");
    connect(a, "result", b, "v");
    connect(b, "result", c, "v");
    connect(a, "result", d, "p");
    connect(c, "result", d, "q");
    type(a, "v", "0");
    // Running by hand from the source downwards gives each node its input in time and leaves all
    // four valid, so switching AutoRun on afterwards starts nothing.
    a->on_run_clicked();
    b->on_run_clicked();
    c->on_run_clicked();
    d->on_run_clicked();
    ASSERT_TRUE(d->isResultValid()) << d->lastErrorMessage().value_or("");
    autorunOn({a, b, c, d});
    ns["order"].attr("clear")();

    type(a, "v", "10");
    // Asks for the new sum as well as a valid state, so the earlier result of 4 cannot end the
    // wait.
    ASSERT_TRUE(waitFor([&] { return d->isResultValid() && d->outputValues()["result"].cast<int>() == 11 + 13; }))
        << d->lastErrorMessage().value_or("not run");
    pause(120);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(plexora::callable::AutorunWave::waiting(), 0);
    // The timer may be null for a node that has not needed one, so null and inactive are both
    // accepted.
    EXPECT_FALSE(d->autorunDebounceTimer() && d->autorunDebounceTimer()->isActive())
        << "downstream nodes ran in the wave, not on their own timers";
}

// Twenty nodes add 1 each, so 100 at the front becomes 120 at the back. The names are compared as
// a whole list, which catches a repeated run as well as a wrong order.
TEST_F(AutoRunWave, ALongChainRunsInOrderOnceEach)
{
    std::vector<CallableBlock*> chain;
    for (int i = 0; i < 20; ++i) {
        chain.push_back(node("step", QStringLiteral("n%1").arg(i)));
        if (i > 0)
            connect(chain[i - 1], "result", chain[i], "v");
    }
    type(chain.front(), "v", "0");
    autorunOn(chain);
    ASSERT_TRUE(waitFor([&] { return chain.back()->isResultValid(); }));
    ns["order"].attr("clear")();

    type(chain.front(), "v", "100");
    ASSERT_TRUE(waitFor([&] { return chain.back()->isResultValid(); }));
    pause(120);
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back("n" + std::to_string(i));
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(chain.back()->outputValues()["result"].cast<int>(), 120);
}

TEST_F(AutoRunWave, OneTurnOfTheEventLoopRunsSeveralQuickNodes)
{
    std::vector<CallableBlock*> chain;
    for (int i = 0; i < 6; ++i) {
        chain.push_back(node("step", QStringLiteral("n%1").arg(i)));
        if (i > 0)
            connect(chain[i - 1], "result", chain[i], "v");
    }
    type(chain.front(), "v", "0");
    for (CallableBlock* each : chain)
        each->on_run_clicked();
    // Leaves the first node out: it is run by its button, and the other five follow as its wave.
    autorunOn({chain.begin() + 1, chain.end()});
    pause(120);
    ns["order"].attr("clear")();

    {
        // The click and the event turn run without the GIL held by this thread, so the node code
        // must take it for itself. The block ends before `order()` because that touches Python
        // objects again.
        py::gil_scoped_release release;
        chain.front()->makeControlPanel()->runButton()->click();
        EXPECT_EQ(plexora::callable::AutorunWave::waiting(), 1) << "n1 waits for the next turn";
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(order(), (std::vector<std::string>{"n0", "n1", "n2", "n3", "n4", "n5"}))
        << "one turn ran the whole chain of quick nodes, in order";
    EXPECT_EQ(plexora::callable::AutorunWave::waiting(), 0);
    EXPECT_EQ(chain.back()->outputValues()["result"].cast<int>(), 6);
}

// In the first round a = 1 + 0 = 1 and b = 2, and b's result then changes a's q to 2. A node that
// has already run in a wave is not run again in it, so a goes on through its debounce.
TEST_F(AutoRunWave, ACycleFallsBackToTheDebounce)
{
    CallableBlock* a = node("join", "a");
    CallableBlock* b = node("step", "b");
    connect(a, "result", b, "v");
    connect(b, "result", a, "q");
    type(a, "p", "1");
    // Gives a value for q before b has produced one; without it a would fail on a missing input
    // and the cycle would not start.
    type(a, "q", "0");
    autorunOn({a, b});
    ASSERT_TRUE(waitFor([&] { return order().size() >= 2; }));
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b"})) << "b joined a's wave; a did not run twice in it";
    ASSERT_NE(a->autorunDebounceTimer(), nullptr);
    EXPECT_TRUE(a->autorunDebounceTimer()->isActive()) << "a, changed by b, waits for its own debounce";
    ASSERT_TRUE(waitFor([&] { return order().size() >= 4; }));
    // Each round raises the values, so the cycle does not settle by itself. Both nodes must be
    // switched off before the wave can be expected to be empty.
    a->makeControlPanel()->set_autorun(false);
    b->makeControlPanel()->set_autorun(false);
    pause(120);
    EXPECT_EQ(plexora::callable::AutorunWave::waiting(), 0);
}

// The source has AutoRun off, yet its run click still starts a wave: a gives 1 + 1 = 2 and b gives
// 3. The idle timer at the end shows that b has no further run of its own pending.
TEST_F(AutoRunWave, ARunClickCarriesItsValuesDownstream)
{
    CallableBlock* a = node("step", "a");
    CallableBlock* b = node("step", "b");
    connect(a, "result", b, "v");
    type(a, "v", "1");
    b->makeControlPanel()->set_autorun(true);
    ASSERT_TRUE(waitFor([&] { return b->isResultError(); })) << "b runs once on AutoRun, without input";
    a->makeControlPanel()->runButton()->click();
    ASSERT_TRUE(waitFor([&] { return b->isResultValid(); }));
    EXPECT_EQ(b->outputValues()["result"].cast<int>(), 3);
    EXPECT_FALSE(b->autorunDebounceTimer()->isActive());
}

class Session : public CallableTest {};

// Parameter texts and the node id come back from the file, while the switch and AutoRun return to
// their defaults, because neither is kept as a property of the model.
TEST_F(Session, PropertiesSurviveSaveAndLoad)
{
    const CallableRecord record = plexora::callable::createFromFunction(
        define("def scale(v, factor=2, *, label='x'):\n    return v * factor\n", "scale"));
    CallableBlock* node = addNode(record);
    type(node, "v", "21");
    type(node, "factor", "3");
    node->set_property("input_switch", false);
    node->makeControlPanel()->set_autorun(true);
    // The parameter is stored as the typed text "3", not as a number; conversion is left to the
    // node.
    EXPECT_EQ(node->model().get_property("factor"), nodegraph::PropertyValue("3"));
    EXPECT_FALSE(node->model().has_property("input_switch"));
    EXPECT_FALSE(node->model().has_property("control_panel"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.json"));
    graph->save_session(path);

    auto loaded = std::make_unique<nodegraph::NodeGraph>();
    // The new graph has its own factory, so the type must be registered there before loading, or
    // the saved node could not be created.
    plexora::callable::registerCallableType(loaded->node_factory(), record);
    loaded->load_session(path);
    ASSERT_EQ(loaded->all_nodes().size(), 1u);
    auto* restored = dynamic_cast<CallableBlock*>(loaded->all_nodes().front());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->id(), node->id());
    EXPECT_EQ(widgetText(restored, "v"), QStringLiteral("21"));
    EXPECT_EQ(widgetText(restored, "factor"), QStringLiteral("3"));
    EXPECT_EQ(widgetText(restored, "label"), QStringLiteral("x"));
    auto* button = qobject_cast<QPushButton*>(restored->switchWidget()->make());
    // The switch was off when the session was saved, so a checked button shows that the state was
    // not carried over. It also lets the run below make the call: 21 * 3 = 63.
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(restored->makeControlPanel()->autorunButton()->text(), QStringLiteral("AutoRun (off)"));
    restored->on_run_clicked();
    EXPECT_EQ(restored->outputValues()["result"].cast<int>(), 63);
    loaded.reset();
}

} // namespace
