// The for-loop and its collector, the unpack node and the keyword-argument node.

#include "stdblocks_fixture.hpp"

#include "core/callableblock/autorun_wave.hpp"
#include "core/stdblocks/for_loop_nodes.hpp"
#include "core/stdblocks/kwargs_node.hpp"
#include "core/stdblocks/kwargs_pair_widget.hpp"
#include "core/stdblocks/print_node.hpp"
#include "core/stdblocks/unpack_node.hpp"
#include "core/stdblocks/var_node.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QApplication>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace stdblocks_test;
using plexora::stdblocks::ForLoop;
using plexora::stdblocks::ForLoopCollector;
using plexora::stdblocks::Kwargs;
using plexora::stdblocks::Unpack;
using plexora::stdblocks::VarNode;

namespace {

// Tests how loops, collectors, unpack nodes and keyword-argument nodes turn typed fields and
// incoming values into outputs. The fixture makes the nodes in a graph, and receivers connected to
// their ports record what arrives and in what order. A loop sends one item per step and, on the
// step after the last item, True on "done", which makes a connected collector send its list and
// empty itself. Tests of a whole run interfere from within it, through a hook on the receiver and
// events posted to the application. The last test converts a graph of these nodes to a script and
// compares what it prints.
class Shaping : public BuiltinTest {
protected:
    ForLoop* loop() { return add<ForLoop>("basic.forloop.ForLoop"); }
    ForLoopCollector* collector() { return add<ForLoopCollector>("basic.forloopcollector.ForLoopCollector"); }
    Unpack* unpack() { return add<Unpack>("basic.unpack.Unpack"); }
    Kwargs* kwargs() { return add<Kwargs>("basic.kwargs.Kwargs"); }
    VarNode* variable(const QString& typed)
    {
        auto* var = add<VarNode>(plexora::stdblocks::VariableType);
        type(var, "var_value", typed);
        return var;
    }
    // A receiver has several inputs, so only the values that came in on `port` are joined, in
    // order of arrival and each followed by a space. Nothing received gives an empty text.
    static std::string values(const Receiver* receiver, const QString& port)
    {
        std::string out;
        for (std::size_t i = 0; i < receiver->count(); ++i)
            if (receiver->port(i) == port)
                out += py::repr(receiver->value(i)).cast<std::string>() + " ";
        return out;
    }
};

// --- for-loop ------------------------------------------------------------------------------------

TEST_F(Shaping, ANewLoopCountsToTenOneClickAtATimeThenSaysDone)
{
    ForLoop* node = loop();
    EXPECT_EQ(inputNames(node), (std::vector<QString>{"start", "end", "step", "iterable"}));
    EXPECT_EQ(outputNames(node), (std::vector<QString>{"current", "index", "done"}));
    // The three texts are compared in one go: "0", "10" and "1" joined make "0101".
    EXPECT_EQ(text(node, "input_start") + text(node, "input_end") + text(node, "input_step"), QStringLiteral("0101"));
    EXPECT_EQ(py::repr(node->inputValues()).cast<std::string>(), "{'start': 0, 'end': 10, 'step': 1, 'iterable': None}");
    Receiver* receiver = addReceiver();
    connect(node, "current", receiver, "in");
    connect(node, "index", receiver, "in2");
    Receiver* done = addReceiver();
    connect(node, "done", done, "in");
    // The end is exclusive, as in Python's range: ten clicks send 0 to 9. The tenth does not yet
    // send "done", because the loop finds its sequence used up only on the next step.
    for (int i = 0; i < 10; ++i)
        node->onRunOneClicked();
    EXPECT_EQ(values(receiver, "in"), "0 1 2 3 4 5 6 7 8 9 ");
    EXPECT_EQ(values(receiver, "in2"), "0 1 2 3 4 5 6 7 8 9 ");
    EXPECT_TRUE((done->count() == 0));
    node->onRunOneClicked();
    EXPECT_EQ(values(done, "in"), "True ");
    EXPECT_TRUE(logged("INFO", "ForLoop '" + node->name().toStdString() + "' completed after 10 iterations"));
    // A click on a finished loop only logs. "done" must not be sent twice, or a connected
    // collector would send a second, empty list.
    node->onRunOneClicked();
    EXPECT_TRUE(logged("INFO", "ForLoop '" + node->name().toStdString() + "' already complete. Use Reset to restart."));
    EXPECT_EQ(done->count(), 1u);
}

TEST_F(Shaping, RangesFollowPythonAndBadStepsGiveAnEmptySequence)
{
    ForLoop* node = loop();
    Receiver* receiver = addReceiver();
    connect(node, "current", receiver, "in");
    // Counting down from 10 to 0 by 2 gives five values and leaves out 0; the sixth click is the
    // one that completes the loop.
    type(node, "input_start", "10");
    type(node, "input_end", "0");
    type(node, "input_step", "-2");
    for (int i = 0; i < 6; ++i)
        node->onRunOneClicked();
    EXPECT_EQ(values(receiver, "in"), "10 8 6 4 2 ");
    EXPECT_TRUE(node->isComplete());

    type(node, "input_step", "0");
    // Without the reset, the finished loop would only log that it is complete and never build a
    // range from the new step.
    node->onResetClicked();
    node->onRunOneClicked();
    EXPECT_TRUE(logged("ERROR", "Error creating range: range() arg 3 must not be zero"));
    // A range that cannot be built counts as an empty sequence, so the very first step completes
    // the loop instead of leaving it stuck.
    EXPECT_TRUE(node->isComplete());

    type(node, "input_step", "2.5"); // not an integer: the stored step (1) is used
    type(node, "input_end", "20");
    node->onResetClicked();
    receiver->clear();
    node->onRunOneClicked();
    EXPECT_EQ(values(receiver, "in"), "10 ");
}

TEST_F(Shaping, ALoopOverAListFillsTheCollectorWhichSendsACopyWhenDone)
{
    ForLoop* node = loop();
    ForLoopCollector* gather = collector();
    VarNode* items = variable("[7, 8, 9]");
    connect(items, "out", node, "iterable");
    // The collector gathers on "item" and sends on "trigger". The loop's "done" comes one step
    // after its last item, so the list is full when the trigger arrives.
    connect(node, "current", gather, "item");
    connect(node, "done", gather, "trigger");
    Receiver* receiver = addReceiver();
    connect(gather, "result", receiver, "in");

    node->onRunOneClicked();
    EXPECT_EQ(text(gather, "display"), QStringLiteral("1 items: [7]"));
    node->onRunOneClicked();
    node->onRunOneClicked();
    EXPECT_EQ(text(gather, "display"), QStringLiteral("3 items: [7, 8, 9]"));
    // The fourth step finds the list used up and sends "done". The collector sends its three items
    // and starts again from none, while the receiver still holds the full list.
    node->onRunOneClicked();
    EXPECT_EQ(values(receiver, "in"), "[7, 8, 9] ");
    EXPECT_EQ(text(gather, "display"), QStringLiteral("0 items"));
    // is() compares identity and not contents. If the collector sent its own list, emptying it or
    // adding later items would change what receivers already hold.
    EXPECT_FALSE(receiver->value(0).is(gather->collection()));

    // A new value on "iterable" starts over without Reset.
    type(items, "var_value", "ab");
    // "ab" is no Python literal, so it arrives as a string and is iterated by character. Called
    // directly, the run is over when this returns; it is the button's click that goes through the
    // event queue.
    node->onRunAllClicked();
    EXPECT_EQ(values(receiver, "in"), "[7, 8, 9] ['a', 'b'] ");
    EXPECT_EQ(node->makeRunAllButton()->text(), QStringLiteral("Run All"));
}

TEST_F(Shaping, TheCollectorTakesOnlyTrueItselfAsATrigger)
{
    ForLoopCollector* gather = collector();
    Receiver* receiver = addReceiver();
    connect(gather, "result", receiver, "in");
    for (int i = 0; i < 4; ++i)
        gather->updateInputWidget("item", py::int_(i));
    // The display previews at most three items and marks the rest with dots, while the count
    // covers all four.
    EXPECT_EQ(text(gather, "display"), QStringLiteral("4 items: [0, 1, 2]..."));
    // In Python 1 == True holds and the text "True" is truthy, so a test by equality or truth
    // would send the list too early. Neither these two nor False may trigger it.
    gather->updateInputWidget("trigger", py::int_(1));
    gather->updateInputWidget("trigger", py::str("True"));
    gather->updateInputWidget("trigger", py::bool_(false));
    EXPECT_TRUE((receiver->count() == 0));
    // Called directly, the collector sends without a trigger. The first call sends the four items
    // and empties the list; the second still sends, an empty list this time.
    gather->outputCollection();
    gather->outputCollection();
    EXPECT_EQ(values(receiver, "in"), "[0, 1, 2, 3] [] ");
    gather->appendItem(py::int_(5));
    // Restoring keeps what was gathered and leaves the display in agreement with it.
    gather->restoreFromSession();
    EXPECT_EQ(text(gather, "display"), QStringLiteral("1 items: [5]"));
}

// A user's click during Run All arrives as an event that the run's own event processing
// delivers. The receiver acts on its fifth value, so the run takes the click before the sixth
// item; were it lost, the run would go on through all 1000 items.
void onFifthValue(Receiver* receiver, std::function<void()> action)
{
    // `count` is the number of values received so far. Testing for exactly 5 makes the action
    // happen once per run; a test clears the receiver before reusing it, so that the count starts
    // again.
    receiver->afterValue = [action = std::move(action)](std::size_t count) {
        if (count == 5)
            action();
    };
}

/// `action` as a posted event, the way a click reaches the application.
std::function<void()> posted(std::function<void()> action)
{
    // The queued call runs only when events are next processed, after the receiver's hook and the
    // push that led to it have returned. An action that deletes the node therefore does not do so
    // from inside that push.
    return [action = std::move(action)] { QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection); };
}

// Finds a button of the loop's row by its label, starting from the parent of the Run All button.
// Gives null when no button carries that label.
QPushButton* loopButton(ForLoop* node, const QString& label)
{
    for (QPushButton* button : node->makeRunAllButton()->parentWidget()->findChildren<QPushButton*>())
        if (button->text() == label)
            return button;
    return nullptr;
}

/// Whether the AutoRun runs of `nodes` are over: none waits for its debounce, runs, or waits in
/// the wave.
bool autorunSettled(const std::vector<plexora::callable::CallableBlock*>& nodes)
{
    // A node may have no debounce timer, so the pointer is tested before it is asked. A node
    // counts as busy both while its timer is still waiting and while its function runs.
    for (const auto* node : nodes)
        if (node->isExecuting() || (node->autorunDebounceTimer() && node->autorunDebounceTimer()->isActive()))
            return false;
    // The number waiting in the wave is not tied to `nodes`: a waiting node outside the list also
    // makes this false.
    return plexora::callable::AutorunWave::waiting() == 0;
}

/// Run All starts from the event queue: a click, then the events it posted.
void clickRunAll(QPushButton* runAll)
{
    // The click only queues the start. Processing events delivers it, and the tests read the
    // received values right after this call.
    runAll->click();
    QCoreApplication::processEvents();
}

TEST_F(Shaping, RunAllDeliversEveryItemOnceAndInOrderThroughAutoRunFunctionNodes)
{
    ForLoop* node = loop(); // 0 .. 10
    auto* root = addFunction("import numpy\ndef sqrt(x):\n    return numpy.sqrt(x)\n", "sqrt");
    auto* twice = addFunction("def twice(value):\n    return 2 * value\n", "twice");
    ForLoopCollector* gather = collector();
    connect(node, "current", root, "x");
    connect(root, "result", twice, "value");
    connect(twice, "result", gather, "item");
    connect(node, "done", gather, "trigger");
    Receiver* receiver = addReceiver();
    connect(gather, "result", receiver, "in");
    root->makeControlPanel()->set_autorun(true);
    twice->makeControlPanel()->set_autorun(true);
    // Switching AutoRun on may start runs of its own. They have to be over before the receiver is
    // cleared, so that only the loop's run is measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return autorunSettled({root, twice}); }));

    receiver->clear();
    clickRunAll(node->makeRunAllButton());
    // Nothing arrives late: no AutoRun run is left to come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return autorunSettled({root, twice}); }));
    // Exactly one list must arrive. If "done" overtook an item still passing through the two
    // function nodes, the list would be short, and a late item would be missing from it.
    ASSERT_EQ(receiver->count(), 1u) << values(receiver, "in");
    // The expected list is computed in Python with the same numpy call. List equality goes by
    // position, so a swapped, doubled or lost item fails here.
    EXPECT_TRUE(receiver->last().equal(pyEval("[2 * __import__('numpy').sqrt(i) for i in range(10)]")))
        << values(receiver, "in");
}

/// Watches the paints of a widget for the progress bar of long work over the window.
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(QWidget* painted) : m_window(painted->window()) { painted->installEventFilter(this); }
    int paintsWithBar = 0;
    QString barText;

protected:
    // Counts the paints during which the bar is visible and keeps its latest label text, which can
    // still be read after the bar is gone. The event is passed on, so the widget paints as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // The bar is looked up at every paint, because it may appear after this object was
            // made and vanish again before the run is over.
            auto* bar = m_window->findChild<QFrame*>(QStringLiteral("workProgress"));
            if (bar && bar->isVisible()) {
                ++paintsWithBar;
                if (auto* label = bar->findChild<QLabel*>())
                    barText = label->text();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned. The window is looked up once at construction, so the watched widget must already
    // be in its final window.
    QWidget* m_window;
};

TEST_F(Shaping, ALongRunAllShowsHowFarItGotAndKeepsTheCanvasPainted)
{
    // One item through eight AutoRun nodes of a tenth of a second each: the item alone takes 0.8 s.
    ForLoop* node = loop();
    // start 0 and end 1 make a sequence of the single item 0. Eight nodes that each add 1 turn it
    // into the 8 expected below.
    type(node, "input_end", "1");
    nodegraph::BaseNode* upstream = node;
    QString output = QStringLiteral("current");
    std::vector<plexora::callable::CallableBlock*> steps;
    // Chains the nodes: the first takes the loop's "current", every later one the "result" of the
    // node before it. `upstream` and `output` hold the end of the chain so far.
    for (int i = 0; i < 8; ++i) {
        auto* step = addFunction("import time\ndef slow(x):\n    time.sleep(0.1)\n    return x + 1\n", "slow");
        connect(upstream, output, step, "x");
        upstream = step;
        output = QStringLiteral("result");
        steps.push_back(step);
    }
    for (auto* step : steps)
        step->makeControlPanel()->set_autorun(true);
    // Ten seconds instead of the default five: the slow nodes may already run once when AutoRun is
    // switched on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return autorunSettled(steps); }, 10000));
    QWidget* canvas = graph->widget();
    canvas->resize(900, 600);
    canvas->show();
    // A window that is not yet exposed gets no paint events, and then the watch would have nothing
    // to count.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas));
    ProgressWatch watch(graph->viewer()->viewport());

    clickRunAll(node->makeRunAllButton());
    EXPECT_EQ(py::repr(recorded(steps.back(), "result")).cast<std::string>(), "8");
    EXPECT_GE(watch.paintsWithBar, 2) << "shown after half a second, and painted again while the item goes on";
    // The label counts finished items. While the only item is still on its way through the nodes,
    // it reads 0 of 1.
    EXPECT_EQ(watch.barText, QStringLiteral("Run All: 0 of 1 items"));
    // Once the run is over the bar may be deleted or merely hidden; both are accepted.
    auto* bar = canvas->window()->findChild<QFrame*>(QStringLiteral("workProgress"));
    EXPECT_TRUE(!bar || !bar->isVisible()) << "the bar goes with the run";

    // A short run shows nothing.
    for (auto* step : steps)
        step->makeControlPanel()->set_autorun(false);
    // With AutoRun off the slow functions do not run, so the same loop is over quickly. The
    // counter starts at 0 again to show that the bar stays away.
    watch.paintsWithBar = 0;
    clickRunAll(node->makeRunAllButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return node->isComplete() && autorunSettled(steps); }));
    EXPECT_EQ(watch.paintsWithBar, 0);
}

TEST_F(Shaping, RunAllStopsOnASecondClickAndSurvivesResetAndDeletion)
{
    ForLoop* node = loop();
    const std::string name = node->name().toStdString();
    type(node, "input_end", "1000");
    Receiver* receiver = addReceiver();
    connect(node, "current", receiver, "in");
    // While a run goes on, a second click on the same button stops it. This click comes straight
    // from the receiver's hook after the fifth value, so 4 is the last item sent.
    onFifthValue(receiver, [node] { node->makeRunAllButton()->click(); });
    clickRunAll(node->makeRunAllButton());
    EXPECT_EQ(values(receiver, "in"), "0 1 2 3 4 ");
    EXPECT_EQ(node->makeRunAllButton()->text(), QStringLiteral("Run All"));
    EXPECT_FALSE(node->isRunningAll());
    EXPECT_TRUE(logged("INFO", "ForLoop '" + name + "' stopped after 5 iterations"));
    receiver->afterValue = nullptr;
    // A stopped loop keeps its place: a single step sends 5 next, without a reset.
    loopButton(node, "Run One")->click(); // goes on where the run stopped
    EXPECT_EQ(values(receiver, "in"), "0 1 2 3 4 5 ");

    receiver->clear();
    // A reset during a run ends it too, but is logged as an error, while a stop by the button is
    // logged as information. The new run begins again at 0 although the loop stood at its sixth
    // item.
    onFifthValue(receiver, posted([node] { loopButton(node, "Reset")->click(); }));
    clickRunAll(node->makeRunAllButton());
    EXPECT_EQ(values(receiver, "in"), "0 1 2 3 4 ");
    EXPECT_TRUE(logged("ERROR", "ForLoop '" + name + "' was reset while running; run ended after 5 iterations"));
    EXPECT_EQ(node->makeRunAllButton()->text(), QStringLiteral("Run All"));
    EXPECT_FALSE(node->isRunningAll());

    // Deleted on the canvas, the node lives on in the undo history: the run ends all the same,
    // and undo brings back an idle node, its pipes and its place in the sequence.
    receiver->clear();
    onFifthValue(receiver, posted([this, node] { graph->delete_node(node); }));
    clickRunAll(node->makeRunAllButton());
    EXPECT_EQ(receiver->count(), 5u);
    // The one node left is the receiver; the deleted loop is out of the graph.
    EXPECT_EQ(graph->all_nodes().size(), 1u);
    // The hook is removed so that the values sent after the undo do not delete the node a second
    // time.
    receiver->afterValue = nullptr;
    graph->undo_stack()->undo();
    ASSERT_TRUE(graph->contains(node));
    EXPECT_FALSE(node->isRunningAll());
    // Five of 1000 items were sent before the deletion, so the node brought back is idle but not
    // finished, and its next step sends 5.
    EXPECT_FALSE(node->isComplete());
    EXPECT_EQ(node->makeRunAllButton()->text(), QStringLiteral("Run All"));
    loopButton(node, "Run One")->click();
    EXPECT_EQ(values(receiver, "in"), "0 1 2 3 4 5 ");

    // Deleted for good: the run ends with a node that no longer exists.
    receiver->clear();
    // With the history emptied and the deletion kept out of it, nothing holds on to the node and
    // it is really destroyed.
    graph->clear_undo_stack();
    // `node` cannot be used after the run. The QPointer turns null when the button is destroyed,
    // which shows that the node is gone without touching it.
    const QPointer<QPushButton> runAll = node->makeRunAllButton();
    onFifthValue(receiver, posted([this, node] { graph->delete_node(node, false); }));
    clickRunAll(runAll);
    EXPECT_TRUE(runAll.isNull());
    EXPECT_EQ(receiver->count(), 5u);
    EXPECT_EQ(graph->all_nodes().size(), 1u);
}

// The mouse reaches Run All through the canvas. Clearing the session meanwhile destroys the
// button while the press handling that started the run would still be on the stack, unless the
// run starts from the event queue (the sanitizer run watches this).
TEST_F(Shaping, ClearingTheSessionEndsARunStartedOnTheCanvas)
{
    ForLoop* node = loop();
    type(node, "input_end", "1000");
    Receiver* receiver = addReceiver();
    connect(node, "current", receiver, "in");
    nodegraph::NodeViewer* viewer = graph->viewer();
    viewer->resize(800, 600);
    viewer->show();
    // The row is embedded when the node is first drawn.
    ASSERT_TRUE(QTest::qWaitFor([node] { return node->makeRunAllButton()->window()->graphicsProxyWidget(); }, 5000));
    // The button lies in a widget embedded in the scene, so its position goes through two steps:
    // from the proxy to the scene, then from the scene to the viewport.
    QGraphicsProxyWidget* proxy = node->makeRunAllButton()->window()->graphicsProxyWidget();
    const QPointF target = proxy->mapToScene(proxy->subWidgetRect(node->makeRunAllButton()).center());
    viewer->centerOn(target);
    // Mapped only after centring, because scrolling moves the spot at which the button appears in
    // the viewport.
    const QPointF at = viewer->mapFromScene(target);
    // Clearing the session destroys the receiver as well, so the count is kept in a local variable
    // that can still be read at the end.
    std::size_t reached = 0;
    receiver->afterValue = [&reached, this](std::size_t count) {
        reached = count;
        // The clearing is posted so that the run's own event processing delivers it, outside the
        // push of the fifth value.
        if (count == 5)
            posted([this] { graph->clear_session(); })();
    };
    // postEvent takes ownership of each event, so they must be made with new. The release reports
    // no button as held, since the left one has just gone up.
    for (const QEvent::Type kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(viewer->viewport(),
                                    new QMouseEvent(kind, at, viewer->viewport()->mapToGlobal(at), Qt::LeftButton,
                                                    kind == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                    Qt::NoModifier));
    EXPECT_TRUE(QTest::qWaitFor([this] { return graph->all_nodes().empty(); }, 5000));
    // Had the clearing not ended the run, further items would have raised this number above 5.
    EXPECT_EQ(reached, 5u);
}

TEST_F(Shaping, AnIterableWithoutAValueWarnsAndADisconnectedOneStopsFeeding)
{
    ForLoop* node = loop();
    plexora::callable::CallableBlock* source = addFunction("def items():\n    return [1, 2, 3]\n", "items");
    connect(source, "result", node, "iterable");
    // The function has not run yet, so its result is None. The warning appears on connecting,
    // before any step of the loop.
    EXPECT_TRUE(node->isResultWarning());
    EXPECT_EQ(*node->lastWarningMessage(),
              "Iterable input is connected but its value is None.\n\nProvide a valid iterable from the connected node, "
              "or disconnect this port to iterate with start / end / step.");
    // Running the source delivers [1, 2, 3], which also takes the warning away.
    source->on_run_clicked();
    EXPECT_FALSE(node->isResultWarning());
    Receiver* receiver = addReceiver();
    connect(node, "current", receiver, "in");
    node->onRunOneClicked();
    // Disconnecting drops the list and its position together: the loop falls back to start, end
    // and step and begins at 0.
    source->get_output("result")->disconnect_from(node->get_input("iterable"));
    node->onRunOneClicked();
    EXPECT_EQ(values(receiver, "in"), "1 0 "); // the range, not the old list
}

TEST_F(Shaping, AliasPropertiesReadAndWriteTheStoredRange)
{
    ForLoop* node = loop();
    // "start_index" is another name for the stored start and no property of its own: writing it
    // changes what the loop counts from, yet has_property denies it.
    node->set_property("start_index", nodegraph::PropertyValue("5"));
    EXPECT_EQ(node->get_property("start_index"), nodegraph::PropertyValue("5"));
    EXPECT_EQ(node->inputValues()["start"].cast<int>(), 5);
    EXPECT_EQ(node->get_property("end_index"), nodegraph::PropertyValue("10"));
    EXPECT_FALSE(node->has_property("start_index"));
}

// --- unpack --------------------------------------------------------------------------------------

TEST(UnpackIndices, IndexTextsParseToIntegersWithDefaults)
{
    // Blank and non-integer pieces are skipped, and when nothing is left the indices are 0, 1 and
    // 2. "1.5,-1" keeps only -1, and repeated indices stay repeated.
    const std::vector<std::pair<QString, std::vector<long long>>> cases{
        {"", {0, 1, 2}}, {"  ", {0, 1, 2}}, {",,", {0, 1, 2}}, {"a,b", {0, 1, 2}}, {" 0 , , 2 ", {0, 2}},
        {"1, x, 3", {1, 3}}, {"1.5,-1", {-1}}, {"5,5", {5, 5}}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Unpack::parseIndices(text), expected) << text.toStdString();
}

TEST_F(Shaping, UnpackKeepsOnePortPerIndexAndPushesEachElement)
{
    Unpack* node = unpack();
    EXPECT_EQ(outputNames(node), (std::vector<QString>{"out_0", "out_1", "out_2"}));
    EXPECT_TRUE(logged("INFO", "Unpack node: Created 3 ports, removed 0 ports. Total: 3 ports for indices: [0, 1, 2]"));
    Receiver* receiver = addReceiver();
    connect(node, "out_2", receiver, "in");
    // Ports are matched by index: out_2 is in both lists and keeps its pipe, out_0 and out_1 go,
    // and out_3 is made.
    type(node, "indices", "2,3");
    EXPECT_EQ(outputNames(node), (std::vector<QString>{"out_2", "out_3"}));
    EXPECT_EQ(node->get_output("out_2")->connected_ports().size(), 1u);
    type(node, "indices", "5,5");
    // Going from 2 and 3 to "5,5" removes two ports and makes one, out_5. The logged total is the
    // length of the index list, repeats included.
    EXPECT_TRUE(logged("INFO", "Unpack node: Created 1 ports, removed 2 ports. Total: 2 ports for indices: [5, 5]"));

    type(node, "indices", "0,2");
    // The earlier out_2 was removed for "5,5" and its pipe went with it, so the new port has to be
    // connected again.
    connect(node, "out_2", receiver, "in2");
    node->updateInputWidget("in", pyEval("[10, 20, 30, 40]"));
    EXPECT_EQ(recorded(node, "out_0").cast<int>(), 10);
    EXPECT_EQ(values(receiver, "in2"), "30 ");
    type(node, "indices", "0,4");
    // Strings can be indexed like lists: position 4 of "hello" is "o".
    node->updateInputWidget("in", py::str("hello"));
    EXPECT_EQ(recorded(node, "out_4").cast<std::string>(), "o");
}

TEST_F(Shaping, UnpackReportsWhatItCannotRead)
{
    Unpack* node = unpack();
    // With three elements -3 is the lowest valid index, so -4 is caught by the node's own range
    // check, while index 5 is reported with Python's message.
    type(node, "indices", "-4,5");
    node->updateInputWidget("in", pyEval("[1, 2, 3]"));
    EXPECT_TRUE(logged("WARNING", "Unpack node: Index -4 out of range for length 3"));
    EXPECT_TRUE(logged("WARNING", "Unpack node: Cannot access index 5: list index out of range"));
    // An index that cannot be read puts None on its port, so no element of an earlier input stays
    // there.
    EXPECT_TRUE(recorded(node, "out_5").is_none());
    node->updateInputWidget("in", py::int_(42));
    EXPECT_TRUE(logged("INFO", "Unpack node: Received value - type=int"));
    EXPECT_TRUE(logged("WARNING", "Unpack node: Input value of type int is not subscriptable"));
    // A value that cannot be indexed at all leaves no outputs, unlike a single bad index, which
    // gives None on one port.
    EXPECT_EQ(py::len(node->outputValues()), 0u);
    // A numpy array without dimensions has an indexing method, but len() raises for it. It passes
    // the first check and fails at the length.
    node->updateInputWidget("in", pyEval("__import__('numpy').array(3)"));
    EXPECT_TRUE(logged("WARNING", "Unpack node: Cannot get length of ndarray"));
}

TEST_F(Shaping, UnpackPullsFromAConnectedVariable)
{
    Unpack* node = unpack();
    VarNode* var = variable("[4, 5, 6]");
    // Connecting fetches the variable's value at once, so the element can be read without a run.
    connect(var, "out", node, "in");
    EXPECT_EQ(recorded(node, "out_1").cast<int>(), 5);
    var->get_output("out")->disconnect_from(node->get_input("in"));
    EXPECT_EQ(py::len(node->outputValues()), 0u);
}

// --- keyword arguments ---------------------------------------------------------------------------

TEST(KwargsValues, TypedTextAndShownValuesFollowPythonsLiterals)
{
    using plexora::stdblocks::parseKwargsValueText;
    // Text that is a Python literal becomes its value and anything else stays text. "true" is text
    // because only the capitalised form is a literal, and a blank field gives an empty string.
    const std::vector<std::pair<QString, std::string>> parsed{
        {"42", "42"}, {" 3.5 ", "3.5"}, {"'a'", "'a'"}, {"hello", "'hello'"}, {"True", "True"},
        {"None", "None"}, {"true", "'true'"}, {"  ", "''"}, {"[1, 2]", "[1, 2]"}};
    for (const auto& [text, repr] : parsed)
        EXPECT_EQ(py::repr(parseKwargsValueText(text)).cast<std::string>(), repr) << text.toStdString();
    using plexora::stdblocks::formatKwargsValueForDisplay;
    // None is shown as an empty field and text without quotes; other values look as they do in
    // Python.
    EXPECT_EQ(formatKwargsValueForDisplay(py::none()), QString());
    EXPECT_EQ(formatKwargsValueForDisplay(py::int_(7)), QStringLiteral("7"));
    EXPECT_EQ(formatKwargsValueForDisplay(py::str("abc")), QStringLiteral("abc"));
    EXPECT_EQ(formatKwargsValueForDisplay(py::eval("[1, 'a']")), QStringLiteral("[1, 'a']"));
}

TEST_F(Shaping, PairWidgetsSplitAndJoinKeyAndValue)
{
    Kwargs* node = kwargs();
    node->onAddClicked();
    plexora::stdblocks::KwargsPairWidget* row = node->rowWidget("arg_1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type_(), QStringLiteral("KwargsPairNodeWidget"));
    EXPECT_EQ(row->get_value().toString(), QStringLiteral("key1\x1fvalue1"));
    // The 0x1f character splits first if present, otherwise the first "=" does; with neither,
    // everything is the key. The literal in the second case is written in two parts because the b
    // after \x1f would be read as another hex digit.
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"x=1=2", "x", "1=2"}, {"a\x1f" "b=c", "a", "b=c"}, {"plain", "plain", ""}, {"=v", "", "v"}};
    for (const auto& [combined, key, value] : cases) {
        row->set_value(combined);
        EXPECT_EQ(row->get_key(), key);
        EXPECT_EQ(row->get_value_text(), value);
    }
    EXPECT_EQ(plexora::stdblocks::KwargsPairWidget::editorStyleSheet(40, 40, 40, 65, 65, 65),
              QStringLiteral("QLineEdit {\n  background:rgba(40,40,40,20);\n  border:1px solid rgb(65,65,65);\n"
                             "  border-radius:3px;\n  color:rgba(215,215,215,230);\n"
                             "  selection-background-color:rgba(215,215,215,100);\n}\n"));
}

TEST_F(Shaping, RowsNumberOnwardsAndPersistAsJson)
{
    Kwargs* node = kwargs();
    // Without rows the output is None and not an empty dictionary.
    EXPECT_TRUE(recorded(node, "out").is_none());
    EXPECT_EQ(node->get_property("kwargs_entries"), nodegraph::PropertyValue("[]"));
    EXPECT_TRUE(inputNames(node).empty());
    node->onAddClicked();
    EXPECT_EQ(node->get_property("kwargs_entries"), nodegraph::PropertyValue(R"([{"key": "key1", "value": "value1"}])"));
    EXPECT_EQ(node->get_property("arg_1"), nodegraph::PropertyValue("key1\x1fvalue1"));
    EXPECT_FALSE(node->get_widget("remove_entry")->isVisible());
    node->onAddClicked();
    EXPECT_TRUE(node->get_widget("remove_entry")->isVisible());
    // The number of a removed row is not given out again: arg_2 goes, and the next row is arg_3
    // with key3. A pipe or stored value thus cannot end up on a different row of the same name.
    node->onRemoveClicked();
    node->onAddClicked();
    EXPECT_EQ(node->rowNames(), (QStringList{"arg_1", "arg_3"}));
    EXPECT_EQ(text(node, "arg_3"), QStringLiteral("key3\x1fvalue3"));
    EXPECT_FALSE(node->has_property("arg_2"));
    // New rows go above the two buttons and not at the end of the widget list.
    EXPECT_EQ(node->widgets(), (QStringList{"arg_1", "arg_3", "add_entry", "remove_entry"}));
    EXPECT_TRUE(logged("INFO", "Kwargs node: Built dict with keys ['key1', 'key3']"));
}

TEST_F(Shaping, KwargsFeedAFunctionNodeAndFollowAConnectedVariable)
{
    Kwargs* node = kwargs();
    node->onAddClicked();
    node->onAddClicked();
    node->rowWidget("arg_1")->set_value(QStringLiteral("alpha\x1f" "42"));
    // Both rows use the same key. As in a Python dictionary, the later row wins, and the quotes
    // around 'later' mark it as a text literal.
    node->rowWidget("arg_2")->set_value(QStringLiteral("alpha\x1f" "'later'"));
    node->onPairChanged();
    EXPECT_EQ(py::repr(recorded(node, "out")).cast<std::string>(), "{'alpha': 'later'}");

    auto* function = addFunction("def collect(**options):\n    return sorted(options.items())\n", "collect");
    // The port that takes keyword arguments is called "**kwargs" although the function's parameter
    // is named options.
    connect(node, "out", function, "**kwargs");
    node->rowWidget("arg_2")->set_value(QStringLiteral("beta\x1f[1, 2]"));
    node->onPairChanged();
    function->on_run_clicked();
    EXPECT_EQ(py::repr(recorded(function, "result")).cast<std::string>(), "[('alpha', 42), ('beta', [1, 2])]");

    VarNode* var = variable("7");
    connect(var, "out", node, "arg_1");
    // While a pipe feeds the row, its value comes from upstream and the field is locked;
    // disconnecting unlocks it.
    EXPECT_FALSE(node->rowWidget("arg_1")->valueEdit()->isEnabled());
    type(var, "var_value", "8");
    EXPECT_EQ(node->rowWidget("arg_1")->get_value_text(), QStringLiteral("8"));
    EXPECT_EQ(py::repr(recorded(node, "out")).cast<std::string>(), "{'alpha': 8, 'beta': [1, 2]}");
    var->get_output("out")->disconnect_from(node->get_input("arg_1"));
    EXPECT_TRUE(node->rowWidget("arg_1")->valueEdit()->isEnabled());
    // Connected again so that the deletion below happens while the variable still feeds the row.
    connect(var, "out", node, "arg_1");
    graph->delete_node(node, false); // the variable must not call a node that is gone
    type(var, "var_value", "9");
    EXPECT_EQ(var->getValue().cast<int>(), 9);
}

TEST_F(Shaping, AReconnectedVariableFeedsAKwargsRowThroughOneCallback)
{
    Kwargs* node = kwargs();
    node->onAddClicked();
    VarNode* var = variable("1");
    connect(var, "out", node, "arg_1");
    // Disconnecting has to withdraw what connecting registered with the variable; otherwise
    // connecting again would leave two callbacks on the same row.
    var->get_output("out")->disconnect_from(node->get_input("arg_1"));
    connect(var, "out", node, "arg_1");
    clearLogs();
    type(var, "var_value", "2");
    // One rebuild for the push and one for the callback: a second callback would add a third.
    EXPECT_EQ(countLogged("INFO", "Kwargs node: Built dict with keys"), 2);
    EXPECT_EQ(py::repr(recorded(node, "out")).cast<std::string>(), "{'key1': 2}");
}

TEST_F(Shaping, AKwargsRowKeepsItsNameAndPipeAcrossSaveAndLoad)
{
    Kwargs* node = kwargs();
    node->onAddClicked();
    node->onAddClicked();
    // Taking away the second row and adding another leaves arg_1 and arg_3. The saved pipe names
    // its port, so numbering the rows anew on loading would lose it.
    node->onRemoveClicked();
    node->onAddClicked();
    VarNode* var = variable("5");
    connect(var, "out", node, "arg_3");
    const QString id = node->id();
    QTemporaryDir dir;
    const QString path = dir.filePath("kwargs.json");
    graph->save_session(path);
    graph->clear_session();
    // The load alone brings back rows, ports and pipe; no further restoring call is made here.
    graph->load_session(path);
    auto* loaded = dynamic_cast<Kwargs*>(graph->get_node_by_id(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->rowNames(), (QStringList{"arg_1", "arg_3"}));
    ASSERT_NE(loaded->get_input("arg_3"), nullptr);
    EXPECT_EQ(loaded->get_input("arg_3")->connected_ports().size(), 1u);
    EXPECT_EQ(loaded->rowWidget("arg_1")->get_key(), QStringLiteral("key1"));
    EXPECT_EQ(inputNames(loaded), (std::vector<QString>{"arg_1", "arg_3"}));
}

TEST_F(Shaping, AMalformedSavedRowListIsSkipped)
{
    Kwargs* node = kwargs();
    // One entry that is not an object makes the whole list unusable: the good row before it is not
    // taken either, and a single warning is logged.
    node->set_property("kwargs_entries", nodegraph::PropertyValue(R"([{"key": "a", "value": "1"}, 3])"));
    EXPECT_TRUE(node->rowNames().isEmpty());
    EXPECT_EQ(countLogged("WARNING", "Kwargs node: Ignoring saved rows"), 1);
    node->set_property("kwargs_entries", nodegraph::PropertyValue(R"([{"key": "a", "value": 3}, {"value": null}])"));
    EXPECT_EQ(node->rowNames(), (QStringList{"arg_1", "arg_2"}));
    // An entry without a key gets the default for its row number, here key2.
    EXPECT_EQ(node->rowWidget("arg_2")->get_key(), QStringLiteral("key2"));
    // The saved null is shown as None and not as an empty field, because an empty field would read
    // back as an empty text. The output below therefore holds None.
    EXPECT_EQ(node->rowWidget("arg_2")->get_value_text(), QStringLiteral("None"));
    EXPECT_EQ(py::repr(recorded(node, "out")).cast<std::string>(), "{'a': 3, 'key2': None}");
}

TEST_F(Shaping, AGraphOfTheseNodesConvertsToAScriptThatRuns)
{
    using plexora::stdblocks::Print;
    VarNode* items = variable("[3, 4]");
    items->set_name("items");
    ForLoop* node = loop();
    ForLoopCollector* gather = collector();
    auto* collected = add<Print>("basic.print.Print");
    connect(items, "out", node, "iterable");
    connect(node, "current", gather, "item");
    connect(node, "done", gather, "trigger");
    connect(gather, "result", collected, "in");
    Kwargs* options = kwargs();
    options->onAddClicked();
    options->onAddClicked();
    options->onRemoveClicked();
    // This gives rows arg_1 and arg_3, so the script must cope with a gap in the row names as well
    // as with a row fed by a pipe.
    options->onAddClicked();
    VarNode* five = variable("5");
    five->set_name("five");
    connect(five, "out", options, "arg_3");
    auto* built = add<Print>("basic.print.Print");
    connect(options, "out", built, "in");
    Unpack* second = unpack();
    type(second, "indices", "1");
    connect(items, "out", second, "in");
    auto* picked = add<Print>("basic.print.Print");
    connect(second, "out_1", picked, "in");

    QTemporaryDir dir;
    const QString session = dir.filePath("graph.json");
    const QString script = dir.filePath("graph.py");
    graph->save_session(session);
    py::module_::import("orvane_ext_plexora.core.script_bridge")
        .attr("graph_to_code")(session.toStdString(), script.toStdString());
    // The path goes in through the namespace that the Python code below runs in; its `lines` comes
    // back the same way.
    ns()["script_path"] = script.toStdString();
    py::exec(R"(
import contextlib, io, pathlib
printed = io.StringIO()
with contextlib.redirect_stdout(printed):
    exec(pathlib.Path(script_path).read_text(), {'__name__': '__main__'})
lines = printed.getvalue().splitlines()
)", ns());
    // The repr puts quotes around each printed line. The dictionary line contains single quotes
    // itself, so Python shows it in double quotes, which the search text has to match.
    const std::string lines = py::repr(ns()["lines"]).cast<std::string>();
    EXPECT_NE(lines.find("'[3, 4]'"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"{'key1': 'value1', 'key3': 5}\""), std::string::npos) << lines;
    // With its quotes this matches only a whole line "4", the second element picked by the unpack
    // node, and not the 4 within the collected list.
    EXPECT_NE(lines.find("'4'"), std::string::npos) << lines;
}

} // namespace
