// A function node's construction: the plain CallableBlock, ports and widgets from signatures,
// outputs from return annotations, and the node type factory.

#include "callable_fixture.hpp"

#include "core/callableblock/control_panel.hpp"
#include "core/callableblock/module_setup.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QLineEdit>
#include <QPushButton>

using namespace callable_test;
using plexora::callable::createFromFunction;

namespace {

// Checks what a node looks like straight after it has been built from a Python function: its
// ports, widgets, shown defaults, outputs and type names. The tests define a function in `ns`,
// turn it into a node directly or through a record, and compare port names and widget texts in
// order. Parameters decide the inputs and the return annotation decides the outputs. With one
// exception, the plain block, nothing is run, so the values seen come from construction alone.
class Construction : public CallableTest {};

// The base record has no Python function behind it, so the block offers the general variadic
// inputs, and a run ends in the node's error state and not in an exception to the caller.
TEST_F(Construction, PlainCallableBlockHasVariadicPortsAndFailsToRun)
{
    CallableBlock* node = addNode(plexora::callable::baseCallableRecord());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type_(), QStringLiteral("base.func.node.CallableBlock"));
    EXPECT_EQ(node->NODE_NAME(), QStringLiteral("CallableBlock"));
    EXPECT_EQ(inputNames(node), (std::vector<QString>{"switch", "*args", "**kwargs"}));
    EXPECT_EQ(outputNames(node), (std::vector<QString>{"result"}));

    node->on_run_clicked();
    EXPECT_TRUE(node->isResultError());
    ASSERT_TRUE(node->lastErrorMessage());
    // Searches for the sentence inside the message, so any text around it may change without
    // breaking the test.
    EXPECT_NE(node->lastErrorMessage()->find("NotImplementedError: Subclasses must implement this method."),
              std::string::npos);
}

TEST_F(Construction, NewNodeIsStaleWithSwitchOnAndWidgetsInOrder)
{
    py::object f = define("def f(a, b=2):\n    return a\n", "f");
    CallableBlock* node = addFunctionNode(f);
    // Neither valid nor failed, and without a message, is how a stale node reads; the stale icon
    // checked further down belongs to the same state.
    EXPECT_FALSE(node->isResultValid());
    EXPECT_FALSE(node->isResultError());
    EXPECT_FALSE(node->lastErrorMessage());
    EXPECT_TRUE(node->inputValues()["switch"].cast<bool>());
    EXPECT_FALSE(node->isInitializing());

    auto* button = qobject_cast<QPushButton*>(node->switchWidget()->make());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Switch (on)"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->minimumWidth(), 90);
    EXPECT_EQ(button->maximumHeight(), 22);
    // The list is compared in order: the switch comes first, then the parameters, then the toggle,
    // which exists here because b has a default, and the control panel last.
    EXPECT_EQ(node->widgets(), (QStringList{"input_switch", "a", "b", "toggle_params_btn", "control_panel"}));
    EXPECT_EQ(node->icon(), plexora::callable::statusBadges().staleIcon);

    ASSERT_NE(node->makeControlPanel(), nullptr);
    EXPECT_EQ(node->makeControlPanel()->autorunButton()->text(), QStringLiteral("AutoRun (off)"));
    EXPECT_FALSE(node->makeControlPanel()->get_autorun());
}

// Without a default there is no optional parameter to show or hide, so the toggle button is null
// and its name is absent from the widgets.
TEST_F(Construction, NoToggleWithoutDefaults)
{
    CallableBlock* node = addFunctionNode(define("def g(a, c):\n    return a\n", "g"));
    EXPECT_EQ(node->toggleParamsButton(), nullptr);
    EXPECT_FALSE(node->widgets().contains(QStringLiteral("toggle_params_btn")));
}

// Ports follow the order of the signature, but the variadic ones have fixed names: `*values`
// becomes "*args" and `**options` becomes "**kwargs". The other parameters keep their own names.
TEST_F(Construction, PortsFollowTheSignature)
{
    CallableBlock* node = addFunctionNode(define("def f(a, b=2, *values, c, **options):\n    return a\n", "f"));
    EXPECT_EQ(inputNames(node), (std::vector<QString>{"switch", "a", "b", "*args", "c", "**kwargs"}));
    EXPECT_EQ(widgetText(node, "b"), QStringLiteral("2"));
    EXPECT_EQ(widgetText(node, "a"), QString());
    EXPECT_EQ(widgetText(node, "c"), QString());
    // An empty field for a required parameter reads as None, while the shown text "2" of b reads
    // as the integer 2.
    EXPECT_TRUE(node->inputValues()["a"].is_none());
    EXPECT_EQ(node->inputValues()["b"].cast<int>(), 2);
    EXPECT_TRUE(node->inputValues()["c"].is_none());
    // The variadic input has a port but no widget value, so it has no entry among the input
    // values.
    EXPECT_FALSE(node->inputValues().contains("*args"));
    EXPECT_TRUE(node->hasVarArgs());
    EXPECT_TRUE(node->hasVarKwargs());
    ASSERT_EQ(node->optionalParams().size(), 1u);
    EXPECT_EQ(node->optionalParams()[0].name, QStringLiteral("b"));
    EXPECT_FALSE(node->get_input("b")->view()->isVisible());
    // Checked apart from visibility, which could also be false for other reasons: the optional
    // port is hidden on purpose.
    EXPECT_TRUE(node->get_input("b")->view()->forceHidden());
    EXPECT_TRUE(node->get_input("*args")->multi_connection());
    // The keyword-only required parameter is stacked above the optional one.
    EXPECT_EQ(node->embeddedWidgetOrder(),
              (QStringList{"input_switch", "a", "c", "b", "toggle_params_btn", "control_panel"}));
}

TEST_F(Construction, EachNodeFollowsTheSignatureOfItsOwnFunction)
{
    // Nodes of one function share what its signature says; a function defined again under the
    // same name (a palette reloaded after an edit) is read afresh, the first one stays as it was.
    py::object first = define("def f(a, b=2):\n    return a\n", "f");
    CallableBlock* before = addFunctionNode(first);
    py::object second = define("def f(x, *, y):\n    return x\n", "f");
    CallableBlock* after = addFunctionNode(second, QStringLiteral("f2"));
    // Made from the first function after the name f has been given to the second. It must still
    // get a and b, so what is remembered about a signature has to belong to the function object
    // and not to its name.
    CallableBlock* again = addFunctionNode(first, QStringLiteral("f3"));
    EXPECT_EQ(inputNames(before), (std::vector<QString>{"switch", "a", "b"}));
    EXPECT_EQ(inputNames(after), (std::vector<QString>{"switch", "x", "y"}));
    EXPECT_EQ(inputNames(again), inputNames(before));
    EXPECT_EQ(widgetText(again, "b"), QStringLiteral("2"));
}

// The node's own switch port already uses the name "switch", so a parameter of that name is
// skipped with a warning, and `self` gets no port either. Of the three parameters x alone remains.
TEST_F(Construction, ParameterNamedSwitchOrSelfGetsNoPort)
{
    CallableBlock* node = addFunctionNode(define("def h(self, switch, x=None):\n    return x\n", "h"));
    EXPECT_EQ(inputNames(node), (std::vector<QString>{"switch", "x"}));
    EXPECT_TRUE(logged("WARNING", "Input port 'switch' already exists, skipping..."));
    // A default of None is shown as the word None, and that text reads back as the value None.
    EXPECT_EQ(widgetText(node, "x"), QStringLiteral("None"));
    EXPECT_TRUE(node->inputValues()["x"].is_none());
}

TEST_F(Construction, OutputsFromReturnAnnotation)
{
    struct Case {
        const char* annotation;
        std::vector<QString> outputs;
    };
    // The number of ports is the number of arguments written in the tuple annotation, so
    // `tuple[int, ...]` gives two, the ellipsis counting as one. A quoted annotation is a plain
    // string and is not evaluated, so it gives a single port, as do None and `list[int]`.
    const Case cases[] = {
        {"tuple[int, int]", {"result_0", "result_1"}},
        {"tuple[int, ...]", {"result_0", "result_1"}},
        {"None", {"result"}},
        {"'tuple[int, int]'", {"result"}},
        {"list[int]", {"result"}},
    };
    for (const Case& c : cases) {
        const std::string source = std::string("def r(x) -> ") + c.annotation + ":\n    return x\n";
        CallableBlock* node = addFunctionNode(define(source, "r"));
        EXPECT_EQ(outputNames(node), c.outputs) << c.annotation;
    }
    CallableBlock* bare = addFunctionNode(define("def r2(x):\n    return x\n", "r2"));
    EXPECT_EQ(outputNames(bare), (std::vector<QString>{"result"}));
}

// Comparing a numpy array with another value gives an array, and using that as a condition raises
// ValueError. Port building must therefore not test defaults that way; if it did, the ports after
// `kernel` would be lost.
TEST_F(Construction, ArrayDefaultDoesNotStopPortBuilding)
{
    CallableBlock* node = addFunctionNode(
        define("import numpy\ndef k(a, kernel=numpy.ones(3), *, scale=1.0):\n    return a\n", "k"));
    EXPECT_EQ(inputNames(node), (std::vector<QString>{"switch", "a", "kernel", "scale"}));
    EXPECT_EQ(outputNames(node), (std::vector<QString>{"result"}));
    EXPECT_EQ(node->optionalParams().size(), 2u);
    EXPECT_FALSE(loggedContaining("ERROR", "Error in auto_set_inputs_outputs"));
}

// This OpenCV function is compiled and has no signature Python can read. The error is logged, and
// construction still finishes: the switch port and the control panel are there, but no outputs.
TEST_F(Construction, UnreadableSignatureLeavesOnlySwitch)
{
    CallableBlock* node = addFunctionNode(py::module_::import("cv2").attr("GaussianBlur"));
    EXPECT_EQ(inputNames(node), (std::vector<QString>{"switch"}));
    EXPECT_TRUE(outputNames(node).empty());
    EXPECT_TRUE(loggedContaining("ERROR", "Error in auto_set_inputs_outputs: "));
    EXPECT_FALSE(node->isInitializing());
    EXPECT_NE(node->makeControlPanel(), nullptr);
}

TEST_F(Construction, EnumParametersShowMemberNamesAndHookTheField)
{
    // A default that is a member, or a member's value, shows that member; without a default (or
    // with None) nothing is chosen: the field stays empty and reads as the library's default.
    define("import enum\nclass Color(enum.Enum):\n    RED = 1\n    GREEN = 2\n"
           "def paint(x, c: Color = Color.GREEN, d: Color = None, e: Color = 2, f: Color = True):\n    return c\n"
           "def plain(c: Color):\n    return c\n",
           "paint");
    // The four defaults take different routes: c is a member, d is None, and e = 2 is the value of
    // GREEN. For f, True equals 1 in Python and so would match RED, but it must stay "True" and
    // not be taken for a member.
    CallableBlock* node = addFunctionNode(ns["paint"]);
    EXPECT_EQ(widgetText(node, "c"), QStringLiteral("GREEN"));
    EXPECT_EQ(widgetText(node, "d"), QString());
    EXPECT_EQ(widgetText(node, "e"), QStringLiteral("GREEN"));
    EXPECT_EQ(widgetText(node, "f"), QStringLiteral("True"));
    auto* field = qobject_cast<QLineEdit*>(node->get_widget("d")->make());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("(library default)"));
    CallableBlock* plain = addFunctionNode(ns["plain"]);
    EXPECT_EQ(widgetText(plain, "c"), QString());
    EXPECT_TRUE(plain->inputValues()["c"].is_none());
}

// For gaussian_blur the class name gets a capital first letter and the suffix "Node" with the
// underscore kept, while the node name turns the underscore into a space and capitalises both
// words.
TEST_F(Construction, CreateFromFunctionNamesTheType)
{
    py::object blur = define("def gaussian_blur(image, sigma=1.0):\n    return image\n", "gaussian_blur");
    CallableRecord record = createFromFunction(blur);
    EXPECT_EQ(record.className, QStringLiteral("Gaussian_blurNode"));
    EXPECT_EQ(record.identifier, QStringLiteral("nodes.custom.func.gaussian_blur"));
    EXPECT_EQ(record.nodeName, QStringLiteral("Gaussian Blur"));
    // Empty strings count as not given, so the derived names are used again.
    CallableRecord named = createFromFunction(blur, QString(), QString());
    EXPECT_EQ(named.identifier, QStringLiteral("nodes.custom.func.gaussian_blur"));
    EXPECT_EQ(named.nodeName, QStringLiteral("Gaussian Blur"));
    CallableRecord given = createFromFunction(blur, QStringLiteral("Blur"), QStringLiteral("my.blur"));
    EXPECT_EQ(given.identifier, QStringLiteral("my.blur"));
    EXPECT_EQ(given.nodeName, QStringLiteral("Blur"));
}

// The text is set on the record before the node is made from it, and the finished node must carry
// it.
TEST_F(Construction, InfoTextIsSetAfterConstruction)
{
    CallableRecord record = createFromFunction(define("def inf(a):\n    return a\n", "inf"));
    record.info = QStringLiteral("adds one");
    CallableBlock* node = addNode(record);
    EXPECT_EQ(node->info(), QStringLiteral("adds one"));
}

} // namespace
