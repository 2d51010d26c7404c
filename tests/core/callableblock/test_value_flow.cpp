// Values between nodes: push and receive, the pull's fallbacks, value-source subscriptions,
// connecting and disconnecting, optional parameters, and nodes that left the graph.

#include "callable_fixture.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QPushButton>
#include <QUndoStack>

using namespace callable_test;

namespace {

class ValueFlow : public CallableTest {
protected:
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
    type(down, "v", "1");
    down->on_run_clicked();
    ASSERT_TRUE(down->isResultValid());
    up->propagateOutput("result", py::int_(42));
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("42"));
    EXPECT_FALSE(down->isResultValid());
    up->propagateOutput("result", py::none());
    EXPECT_EQ(widgetText(down, "v"), QString());
    // A blank widget falls back to the kept value (the last typed one).
    EXPECT_EQ(down->get_input_value("v").cast<int>(), 1);
}

TEST_F(ValueFlow, PullPrefersUpstreamRecordThenWidgetThenKeptValue)
{
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    type(down, "v", "5");
    connect(up, "result", down, "v");
    EXPECT_EQ(down->get_input_value("v").cast<int>(), 5);
    up->set_output_value("result", py::str("upstream"));
    EXPECT_EQ(down->get_input_value("v").cast<std::string>(), "upstream");
    EXPECT_EQ(down->get_input_value("w").cast<int>(), 3);
    EXPECT_TRUE(down->get_input_value("nope").is_none());
}

TEST_F(ValueFlow, UpstreamTextIsNotSavedAsTheParameterValue)
{
    CallableBlock* up = identity("up");
    CallableBlock* down = identity("down");
    type(down, "v", "my own");
    connect(up, "result", down, "v");
    up->set_output_value("result", py::str("pushed"));
    up->propagateOutput("result", py::str("pushed"));
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("pushed"));
    down->update_model();
    EXPECT_EQ(down->model().get_property("v"), nodegraph::PropertyValue("my own"));
    up->get_output("result")->disconnect_from(down->get_input("v"));
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("my own"));
}

TEST_F(ValueFlow, VariableSubscriptionFollowsTheConnection)
{
    SourceNode* source = addSource();
    CallableBlock* node = identity();
    type(node, "v", "7");
    source->announce(py::int_(1));
    connect(source, "out", node, "v");
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("1"));
    EXPECT_EQ(node->subscriptionKeys(), QStringList{"v"});
    EXPECT_EQ(source->callbackCount(), 1u);
    source->announce(py::int_(2));
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("2"));

    source->get_output("out")->disconnect_from(node->get_input("v"));
    EXPECT_EQ(source->callbackCount(), 0u);
    EXPECT_TRUE(node->subscriptionKeys().isEmpty());
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("7"));
    source->announce(py::int_(3));
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("7"));
}

TEST_F(ValueFlow, VariadicSourcesKeepOneKeyEach)
{
    CallableBlock* node = addFunctionNode(define("def va(*values):\n    return values\n", "va"));
    SourceNode* a = addSource();
    SourceNode* b = addSource();
    a->announce(py::int_(1));
    b->announce(py::int_(2));
    connect(a, "out", node, "*args");
    connect(b, "out", node, "*args");
    const QString keyA = QStringLiteral("*args:") + QString::number(reinterpret_cast<quintptr>(static_cast<nodegraph::BaseNode*>(a)));
    const QString keyB = QStringLiteral("*args:") + QString::number(reinterpret_cast<quintptr>(static_cast<nodegraph::BaseNode*>(b)));
    EXPECT_EQ(node->subscriptionKeys(), (QStringList{keyA, keyB}));
    EXPECT_EQ(node->inputValues()[py::str(keyA.toStdString())].cast<int>(), 1);
    b->announce(py::int_(5));
    EXPECT_EQ(node->inputValues()[py::str(keyB.toStdString())].cast<int>(), 5);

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
    auto* button = qobject_cast<QPushButton*>(node->switchWidget()->get_custom_widget());
    source->announce(py::bool_(false));
    connect(source, "out", node, "switch");
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(node->inputValues()["switch"].cast<bool>());
    struct Case {
        py::object value;
        bool checked;
    };
    const Case cases[] = {{py::str("Yes"), true}, {py::str(" yes"), false}, {py::int_(0), false}, {py::none(), true}};
    for (const Case& c : cases) {
        node->updateInputWidget("switch", c.value);
        EXPECT_EQ(button->isChecked(), c.checked) << py::repr(c.value).cast<std::string>();
    }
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
    connect(up, "result", node, "w");
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->forceHidden());
    EXPECT_TRUE(node->get_widget("w")->isVisible());
    up->get_output("result")->disconnect_from(node->get_input("w"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->forceHidden());

    node->toggleOptionalParameters();
    auto* toggle = qobject_cast<QPushButton*>(node->toggleParamsButton()->get_custom_widget());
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
    CallableBlock* node = addFunctionNode(define("hits = []\ndef rec(v):\n    hits.append(v)\n    return v\n", "rec"));
    source->announce(py::int_(1));
    connect(source, "out", node, "v");
    py::object callback = node->createSafeCallback("v", plexora::callable::CallbackType::Regular);
    graph->delete_node(node);  // the undo stack still holds the node
    EXPECT_TRUE(node->isInactive());
    const QString before = widgetText(node, "v");
    node->updateInputWidget("v", py::int_(99));
    callback(py::int_(98));
    EXPECT_EQ(widgetText(node, "v"), before);
    node->on_run_clicked();
    EXPECT_EQ(py::len(ns["hits"]), 0u);
    EXPECT_EQ(source->callbackCount(), 0u);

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
    node->controlPanel()->set_autorun(true);
    type(node, "v", "4");
    ASSERT_NE(node->autorunDebounceTimer(), nullptr);
    node->teardown();
    EXPECT_TRUE(node->isDeleting());
    EXPECT_EQ(source->callbackCount(), 0u);
    EXPECT_TRUE(node->subscriptionKeys().isEmpty());
    EXPECT_EQ(node->autorunDebounceTimer(), nullptr);
    node->updateInputWidget("v", py::int_(9));
    EXPECT_EQ(widgetText(node, "v"), QStringLiteral("4"));
    EXPECT_FALSE(loggedContaining("ERROR", "Error during node cleanup"));
}

TEST_F(ValueFlow, CallbackOfDestroyedNodeDoesNothing)
{
    py::object callback;
    {
        auto node = plexora::callable::makeCallableBlock(
            plexora::callable::createFromFunction(define("def gone(v):\n    return v\n", "gone")));
        callback = node->createSafeCallback("v", plexora::callable::CallbackType::Regular);
    }
    EXPECT_NO_THROW(callback(py::int_(5)));
}

} // namespace
