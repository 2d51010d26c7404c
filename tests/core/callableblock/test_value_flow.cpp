// Values between nodes: push and receive, the pull's fallbacks, value-source subscriptions,
// connecting and disconnecting, optional parameters, and nodes that left the graph.

#include "callable_fixture.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_combo_box.hpp"

#include <QImage>
#include <QPushButton>
#include <QUndoStack>

using namespace callable_test;

namespace {

// The tests tell apart four places a value can come from: the upstream node's record, the widget's
// text, the value kept from the last typing, and the signature's default.
class ValueFlow : public CallableTest {
protected:
    // Builds a function that returns its required v and has an optional w defaulting to 3. The
    // name goes into both the source and the lookup, so "up" and "down" in one test are two
    // separate functions.
    CallableBlock* identity(const char* name = "ident")
    {
        return addFunctionNode(define(std::string("def ") + name + "(v, w=3):\n    return v\n", name));
    }
};

TEST_F(ValueFlow, PushShowsTextAndMarksStale)
{
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    connect(up, "result", down, "v");
    // Typed after connecting, so 1 becomes the kept value that the last check falls back to. The
    // pushes that follow change the shown text without replacing it.
    type(down, "v", "1");
    // The run gives the node a valid result, without which the stale check after the push would
    // prove nothing.
    down->on_run_clicked();
    ASSERT_TRUE(down->isResultValid());
    up->propagateOutput("result", py::int_(42));
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("42"));
    EXPECT_FALSE(down->isResultValid());
    // None blanks the widget instead of showing the word "None". Nothing was recorded upstream
    // with set_output_value, so the pull then finds no record and no text, and ends at the kept 1.
    up->propagateOutput("result", py::none());
    EXPECT_EQ(widgetText(down, "v"), QString());
    // A blank widget falls back to the kept value (the last typed one).
    EXPECT_EQ(down->get_input_value("v").cast<int>(), 1);
}

TEST_F(ValueFlow, PullPrefersUpstreamRecordThenWidgetThenKeptValue)
{
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    // Typed before connecting: a connection whose source has no recorded output leaves the text
    // alone, so the first pull still reads 5.
    type(down, "v", "5");
    connect(up, "result", down, "v");
    EXPECT_EQ(down->get_input_value("v").cast<int>(), 5);
    // Records the output without a propagateOutput call, so the pull has to look at the upstream
    // record itself and prefer it to the typed 5.
    up->set_output_value("result", py::str("upstream"));
    EXPECT_EQ(down->get_input_value("v").cast<std::string>(), "upstream");
    // w is neither connected nor edited and gives the 3 from its signature. A name the function
    // does not have gives None instead of an exception.
    EXPECT_EQ(down->get_input_value("w").cast<int>(), 3);
    EXPECT_TRUE(down->get_input_value("nope").is_none());
}

TEST_F(ValueFlow, UpstreamTextIsNotSavedAsTheParameterValue)
{
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    type(down, "v", "my own");
    connect(up, "result", down, "v");
    // The record serves the pull and the push serves the widget. Both are set, so neither route
    // can leak the upstream text into the saved property.
    up->set_output_value("result", py::str("pushed"));
    up->propagateOutput("result", py::str("pushed"));
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("pushed"));
    down->update_model();
    EXPECT_EQ(down->model().get_property("v"), nodegraph::PropertyValue("my own"));
    // Disconnecting puts the typed text back in the widget, which works because the push kept it
    // aside instead of overwriting it.
    up->get_output("result")->disconnect_from(down->get_input("v"));
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("my own"));
}

TEST_F(ValueFlow, SavingTheNodeMakesNoTextOfAPushedParameterValue)
{
    // The model update before a save, a copy or the code panel's script reads the widgets' texts;
    // a parameter showing a pushed value saves the user's own text, so the value's text (an
    // image's, say) is not made for that: only when the widget is drawn or read.
    py::dict scope;
    // The counter sits on the class, so it counts every str() call on the value, whoever makes it.
    // The one dict serves as globals and locals, which lets __str__ find Counted by name when it
    // is called later.
    py::exec("class Counted:\n    made = 0\n    def __str__(self):\n        Counted.made += 1\n        return 'counted'\n",
             scope);
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    type(down, "v", "my own");
    connect(up, "result", down, "v");
    const py::object value = scope["Counted"]();
    up->set_output_value("result", value);
    up->propagateOutput("result", value);
    down->update_model();
    EXPECT_EQ(scope["Counted"].attr("made").cast<int>(), 0);
    EXPECT_EQ(down->model().get_property("v"), nodegraph::PropertyValue("my own"));
    // Reading the widget is what makes the text, so the count goes from 0 to 1 here.
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("counted"));
    EXPECT_EQ(scope["Counted"].attr("made").cast<int>(), 1);
    // Updates once more now that the pushed text exists in the widget: the property must still be
    // the user's own text, not "counted".
    down->update_model();
    EXPECT_EQ(down->model().get_property("v"), nodegraph::PropertyValue("my own"));
}

TEST_F(ValueFlow, VariableSubscriptionFollowsTheConnection)
{
    SourceNode* source = addSource();
    CallableBlock* node = identity();
    type(node, "v", "7");
    // Announced before the connection exists, so the 1 in the widget shows that connecting
    // delivers the source's current value without waiting for the next announcement.
    source->announce(py::int_(1));
    connect(source, "out", node, "v");
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("1"));
    // An ordinary parameter is subscribed under its bare name. Variadic inputs need a longer key,
    // as the next test shows.
    EXPECT_EQ(node->subscriptionKeys(), QStringList{"v"});
    EXPECT_EQ(source->callbackCount(), 1u);
    source->announce(py::int_(2));
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("2"));

    // Disconnecting must do three things together: remove the callback at the source, drop the
    // node's key and bring back the typed 7. The announcement of 3 afterwards then has no way in.
    source->get_output("out")->disconnect_from(node->get_input("v"));
    EXPECT_EQ(source->callbackCount(), 0u);
    EXPECT_TRUE(node->subscriptionKeys().isEmpty());
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("7"));
    source->announce(py::int_(3));
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("7"));
}

TEST_F(ValueFlow, VariadicSourcesKeepOneKeyEach)
{
    // The parameter is called values, yet its port is "*args": the port name does not follow the
    // signature's name.
    CallableBlock* node = addFunctionNode(define("def va(*values):\n    return values\n", "va"));
    SourceNode* a = addSource();
    SourceNode* b = addSource();
    a->announce(py::int_(1));
    b->announce(py::int_(2));
    connect(a, "out", node, "*args");
    connect(b, "out", node, "*args");
    // Several sources can share the variadic port, so each key is "*args:" plus the source's
    // address in decimal. The cast to BaseNode comes first because the address of a base part may
    // differ from that of the whole object, and the key has to match the one the node builds.
    const QString keyA = QStringLiteral("*args:") + QString::number(reinterpret_cast<quintptr>(static_cast<nodegraph::BaseNode*>(a)));
    const QString keyB = QStringLiteral("*args:") + QString::number(reinterpret_cast<quintptr>(static_cast<nodegraph::BaseNode*>(b)));
    EXPECT_EQ(node->subscriptionKeys(), (QStringList{keyA, keyB}));
    // Each source's value is stored under its own key as soon as it connects, so a later
    // announcement by b replaces b's entry and leaves a's alone.
    EXPECT_EQ(node->inputValues()[py::str(keyA.toStdString())].cast<int>(), 1);
    b->announce(py::int_(5));
    EXPECT_EQ(node->inputValues()[py::str(keyB.toStdString())].cast<int>(), 5);

    // Dropping one source must take away its key, its stored value and its callback while the
    // other source stays subscribed.
    a->get_output("out")->disconnect_from(node->get_input("*args"));
    EXPECT_EQ(node->subscriptionKeys(), QStringList{keyB});
    EXPECT_FALSE(node->inputValues().contains(py::str(keyA.toStdString())));
    EXPECT_EQ(a->callbackCount(), 0u);
    EXPECT_EQ(b->callbackCount(), 1u);
}

TEST_F(ValueFlow, SwitchFollowsAConnectedValueAndComesBackOn)
{
    SourceNode* source = addSource();
    CallableBlock* node = identity();
    auto* button = qobject_cast<QPushButton*>(node->switchWidget()->make());
    // False is announced first, so connecting alone has to switch the button off and store False
    // as the input value.
    source->announce(py::bool_(false));
    connect(source, "out", node, "switch");
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(node->inputValues()["switch"].cast<bool>());
    struct Case {
        py::object value;
        bool checked;
    };
    // Text counts as on for "Yes", while " yes", with a leading space and a small letter, counts
    // as off. None switches on, unlike the number 0. The button starts off, so "Yes", " yes" and
    // None each have to change it.
    const Case cases[] = {{py::str("Yes"), true}, {py::str(" yes"), false}, {py::int_(0), false}, {py::none(), true}};
    for (const Case& c : cases) {
        node->updateInputWidget("switch", c.value);
        EXPECT_EQ(button->isChecked(), c.checked) << py::repr(c.value).cast<std::string>();
    }
    // The None case left the switch on. It is turned off again so that the return to on after
    // disconnecting is a real change.
    node->updateInputWidget("switch", py::bool_(false));
    source->get_output("out")->disconnect_from(node->get_input("switch"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(node->inputValues()["switch"].cast<bool>());
}

TEST_F(ValueFlow, ConnectingAnOptionalParameterShowsIt)
{
    CallableBlock* up = identity("up");
    CallableBlock* node = identity();
    nodegraph::PortItem* w = node->get_input("w")->view();
    EXPECT_FALSE(w->isVisible());
    // The connection alone reveals the parameter, with no use of the toggle. Port and widget must
    // both appear, and forceHidden must be cleared along with them.
    connect(up, "result", node, "w");
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->forceHidden());
    EXPECT_TRUE(node->get_widget("w")->isVisible());
    // The optional parameters are still folded away at this point, so losing the connection hides
    // the port again.
    up->get_output("result")->disconnect_from(node->get_input("w"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->forceHidden());

    // Unfolds the optional parameters with nothing connected. The button's text names what the
    // next click does, so it reads "Hide" while they are shown.
    node->toggleOptionalParameters();
    auto* toggle = qobject_cast<QPushButton*>(node->toggleParamsButton()->make());
    EXPECT_EQ(toggle->text(), QStringLiteral("Hide Optional Parameters"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->forceHidden(), !w->isVisible());
    node->toggleOptionalParameters();
    EXPECT_EQ(toggle->text(), QStringLiteral("Show Optional Parameters"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(ValueFlow, RemovedNodeStopsReceivingAndRunning)
{
    SourceNode* source = addSource();
    // The function appends to a list in the test's namespace, so the length of hits tells how many
    // times the body really ran.
    CallableBlock* node = addFunctionNode(define("hits = []\ndef rec(v):\n    hits.append(v)\n    return v\n", "rec"));
    source->announce(py::int_(1));
    connect(source, "out", node, "v");
    // Made while the node is still in the graph, to stand for a callback that someone keeps after
    // the node is deleted.
    py::object callback = node->createSafeCallback("v", plexora::callable::CallbackType::Regular);
    graph->delete_node(node);  // the undo stack still holds the node
    EXPECT_TRUE(node->isInactive());
    const QString before = widgetText(node, "v");
    // Tries both ways in, the direct update and the old callback, with different values. The text
    // must stay as it was before either.
    node->updateInputWidget("v", py::int_(99));
    callback(py::int_(98));
    EXPECT_EQ(widgetText(node, "v"), before);
    node->on_run_clicked();
    EXPECT_EQ(py::len(ns["hits"]), 0u);
    EXPECT_EQ(source->callbackCount(), 0u);

    // Undo puts the same node object back, and it must be able to run again: hits goes from 0 to
    // 1, which also shows that the run while deleted called nothing.
    graph->undo_stack()->undo();
    EXPECT_FALSE(node->isInactive());
    node->on_run_clicked();
    EXPECT_EQ(py::len(ns["hits"]), 1u);
}

TEST_F(ValueFlow, TeardownUnregistersAndDisconnects)
{
    SourceNode* source = addSource();
    CallableBlock* node = identity();
    source->announce(py::int_(1));
    connect(source, "out", node, "v");
    // Autorun is switched on before the edit, because the edit is then what creates the debounce
    // timer. Teardown needs a live timer to dispose of for the check below to mean anything.
    node->makeControlPanel()->set_autorun(true);
    type(node, "v", "4");
    ASSERT_NE(node->autorunDebounceTimer(), nullptr);
    node->teardown();
    EXPECT_TRUE(node->isDeleting());
    EXPECT_EQ(source->callbackCount(), 0u);
    EXPECT_TRUE(node->subscriptionKeys().isEmpty());
    EXPECT_EQ(node->autorunDebounceTimer(), nullptr);
    // An update after teardown is ignored, so the widget keeps the 4 typed last and not the 1 the
    // source delivered or the 9 sent now.
    node->updateInputWidget("v", py::int_(9));
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("4"));
    EXPECT_FALSE(loggedContaining("ERROR", "Error during node cleanup"));
}

TEST_F(ValueFlow, CallbackOfDestroyedNodeDoesNothing)
{
    // Declared outside the block so that the callback outlives the node, which goes out of scope
    // at the closing brace.
    py::object callback;
    {
        auto node = plexora::callable::makeCallableBlock(
            plexora::callable::createFromFunction(define("def gone(v):\n    return v\n", "gone")));
        callback = node->createSafeCallback("v", plexora::callable::CallbackType::Regular);
    }
    // The callback has to notice that its node is gone and return without raising, since a Python
    // caller may hold it for any length of time.
    EXPECT_NO_THROW(callback(py::int_(5)));
}

TEST_F(ValueFlow, PushedValuesShowTheirTextForm)
{
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    connect(up, "result", down, "v");
    // The samples cover a nested list, a float, plain text and an array whose text spans lines.
    // The 40 by 40 array has 1600 elements, above numpy's default limit of 1000, so its text is
    // the shortened form with dots and the widget must show exactly that.
    py::exec("import numpy\nshown = [[1, 2], 3.5, 'text', numpy.arange(6).reshape(2, 3), numpy.zeros((40, 40))]\n", ns);
    for (py::handle value : ns["shown"]) {
        // Iterating gives borrowed handles, so the value takes a reference of its own before it is
        // passed on.
        up->propagateOutput("result", py::reinterpret_borrow<py::object>(value));
        EXPECT_EQ(widgetText(down, "v").toStdString(), py::str(value).cast<std::string>());
    }
}

TEST_F(ValueFlow, PushedTextIsMadeWhenTheWidgetIsDrawnOrRead)
{
    // The number tells which value was shown and the class counter tells how many were formatted,
    // so skipped values can be told from repeated work.
    define("class Loud:\n"
           "    made = 0\n"
           "    def __init__(self, n):\n        self.n = n\n"
           "    def __str__(self):\n        Loud.made += 1\n        return 'loud %d' % self.n\n",
           "Loud");
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    connect(up, "result", down, "v");
    // Three pushes in a row with no drawing between them: each replaces the one before, so "loud
    // 1" and "loud 2" are never made.
    for (int n = 1; n <= 3; ++n)
        up->propagateOutput("result", ns["Loud"](n));
    EXPECT_EQ(ns["Loud"].attr("made").cast<int>(), 0) << "nothing is formatted on a push";
    EXPECT_FALSE(down->isResultValid());

    // Drawing the node, as the canvas view draws it, draws its widgets, which then show the
    // latest value.
    nodegraph::NodeViewer* viewer = graph->viewer();
    viewer->resize(400, 300);
    // The node has to lie inside the viewport, as the view paints just the items that meet the
    // exposed area.
    viewer->centerOn(down->view());
    QImage image(viewer->viewport()->size(), QImage::Format_ARGB32);
    // Renders straight into the image, so the drawing happens within this call and no window or
    // event loop is needed.
    viewer->viewport()->render(&image);
    EXPECT_EQ(down->get_widget("v")->get_value().toString(), QStringLiteral("loud 3"));
    EXPECT_EQ(ns["Loud"].attr("made").cast<int>(), 1);

    // The count was 1 after the drawing. A fourth value read twice brings it to 2, because the
    // first read keeps the text for the second.
    up->propagateOutput("result", ns["Loud"](4));
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("loud 4"));
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("loud 4"));
    EXPECT_EQ(ns["Loud"].attr("made").cast<int>(), 2) << "made once per value";
}

TEST_F(ValueFlow, AnEditReplacesAPushedValueNotShownYet)
{
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    connect(up, "result", down, "v");
    up->propagateOutput("result", py::int_(42));
    // The 42 is still waiting to be shown when the edit arrives. The edit must discard it, or the
    // next read would turn it into text over the 7.
    type(down, "v", "7");
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("7"));
    EXPECT_EQ(down->inputValues()["v"].cast<int>(), 7);
}

TEST_F(ValueFlow, AChoiceListShowsAPushedMemberByName)
{
    define("import enum\nclass Colour(enum.Enum):\n    RED = 1\n    GREEN = 2\n", "Colour");
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    // One output feeds both inputs, so a single push shows how two kinds of widget treat the same
    // enum member.
    connect(up, "result", down, "v");
    connect(up, "result", down, "w");
    // Carries the name of the parameter w, so a push to w reaches the list. It has to be added
    // before the push. GREEN is the second entry, which a list that merely stayed on its first
    // entry would not show.
    auto* choice = new nodegraph::NodeComboBox(down->view(), QStringLiteral("w"), QString(),
                                               {QStringLiteral("RED"), QStringLiteral("GREEN")});
    down->view()->add_widget(choice);
    up->propagateOutput("result", ns["Colour"].attr("GREEN"));
    EXPECT_EQ(widgetText(down, "w"), QStringLiteral("GREEN")) << "a choice list takes the member's name";
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("Colour.GREEN")) << "a text field takes its text form";
}

} // namespace
