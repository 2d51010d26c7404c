// Evaluation runs: real numpy and OpenCV callables, required inputs, results on one or several
// ports, the switch, and failures that become node state.

#include "callable_fixture.hpp"

#include "core/callableblock/module_setup.hpp"

#include "nodegraph/view/node_item.hpp"

#include <QPushButton>

using namespace callable_test;

namespace {

// Runs nodes on real Python, numpy and OpenCV functions and checks what ends up on their outputs
// and in their state. A run gathers values from widget texts and connected ports, checks for
// missing inputs, calls the function and stores the result, or turns a failure into an error
// message on the node. `on_run_clicked()` does this synchronously, so results are read right after
// it. Several tests run one node repeatedly, and there the order matters, because outputs keep
// earlier values when a run fails or returns fewer elements.
class Evaluation : public CallableTest {
protected:
    py::object numpy() { return py::module_::import("numpy"); }
    /// numpy.add under the signature its documentation gives: ufuncs carry no introspectable
    /// signature, so the package binder wraps them exactly like this.
    py::object numpyAdd()
    {
        return define("import numpy\ndef add(x1, x2):\n    return numpy.add(x1, x2)\n", "add");
    }
};

// The texts become a list and an integer before the call, and numpy adds 10 to each element: [11
// 12 13]. The result is an ndarray, which prints without commas.
TEST_F(Evaluation, NumpyAddFromWidgetTexts)
{
    CallableBlock* node = addFunctionNode(numpyAdd(), QStringLiteral("Add"));
    ASSERT_TRUE(node->get_input("x1"));
    ASSERT_TRUE(node->get_input("x2"));
    type(node, "x1", "[1, 2, 3]");
    type(node, "x2", "10");
    node->on_run_clicked();
    ASSERT_TRUE(node->isResultValid()) << node->lastErrorMessage().value_or("");
    const py::object result = node->outputValues()["result"];
    EXPECT_EQ(py::str(result).cast<std::string>(), "[11 12 13]");
    EXPECT_TRUE(logged("INFO", "Add: Stored result in 'result' port, type=ndarray"));
    EXPECT_EQ(node->icon(), plexora::callable::statusBadges().validIcon);
}

// The source makes a 5 by 5 image of zeros with a single 1 at row 2, column 2. The expected image
// is computed by calling OpenCV directly on the same array, so the two can be compared for exact
// equality.
TEST_F(Evaluation, GaussianBlurChainedAfterNumpy)
{
    define("import cv2, numpy\n"
           "def make_image(size: int = 5):\n"
           "    image = numpy.zeros((size, size), numpy.float32)\n"
           "    image[size // 2, size // 2] = 1.0\n"
           "    return image\n"
           "def gaussian_blur(src, ksize: tuple = (3, 3), sigmaX: float = 0.0):\n"
           "    return cv2.GaussianBlur(src, ksize, sigmaX)\n",
           "make_image");
    CallableBlock* maker = addFunctionNode(ns["make_image"]);
    CallableBlock* blur = addFunctionNode(ns["gaussian_blur"]);
    connect(maker, "result", blur, "src");
    maker->on_run_clicked();
    // The source's run has already put the array's text into the field of the connected parameter,
    // before the blur itself runs.
    EXPECT_EQ(widgetText(blur, "src").left(2), QStringLiteral("[["));
    blur->on_run_clicked();
    ASSERT_TRUE(blur->isResultValid()) << blur->lastErrorMessage().value_or("");
    const py::object blurred = blur->outputValues()["result"];
    const py::object expected = py::module_::import("cv2").attr("GaussianBlur")(maker->outputValues()["result"],
                                                                               py::make_tuple(3, 3), 0.0);
    EXPECT_TRUE(numpy().attr("array_equal")(blurred, expected).cast<bool>());
    // The array itself travelled, not its text.
    EXPECT_TRUE(blur->get_input_value("src").is(maker->outputValues()["result"]));
}

// The required parameters are a and c. The variadic ones appear in the snapshot as None but are
// not reported missing, and b has its default.
TEST_F(Evaluation, MissingRequiredInputsBecomeErrorState)
{
    CallableBlock* node = addFunctionNode(define("def f(a, b=2, *values, c, **options):\n    return a\n", "f"),
                                          QStringLiteral("F"));
    node->on_run_clicked();
    EXPECT_TRUE(node->isResultError());
    EXPECT_FALSE(node->isResultValid());
    const std::string message = "Missing required input(s): a, c. Enter values in the input widgets or connect input ports.";
    const std::string snapshot = "{'a': None, 'b': 2, 'values': None, 'c': None, 'options': None}";
    ASSERT_TRUE(node->lastErrorMessage());
    // Raised by the node itself, not inside the call: no traceback that would repeat the message.
    EXPECT_EQ(*node->lastErrorMessage(), "ValueError: " + message + "\n\nInput values were: " + snapshot
                                             + "\n\nHint: Make sure to enter values in the input widgets or connect input ports.");
    // The log line differs from the node's message: it names the node, leaves out the exception
    // type and has one line break before the input values where the message has two.
    EXPECT_TRUE(logged("ERROR", "Error executing F: " + message + "\nInput values were: " + snapshot
                                    + "\n\nHint: Make sure to enter values in the input widgets or connect input ports."));
    EXPECT_EQ(node->icon(), plexora::callable::statusBadges().errorIcon);
}

// Missing means None, not false in a condition. A test for truth would reject 0, False and the
// empty string, which are all proper arguments.
TEST_F(Evaluation, FalsyValuesAreNotMissing)
{
    py::object f = define("def z(a, b, c):\n    return (a, b, c)\n", "z");
    CallableBlock* node = addFunctionNode(f);
    type(node, "a", "0");
    type(node, "b", "False");
    type(node, "c", "''");
    node->on_run_clicked();
    ASSERT_TRUE(node->isResultValid()) << node->lastErrorMessage().value_or("");
    EXPECT_EQ(py::repr(node->outputValues()["result"]).cast<std::string>(), "(0, False, '')");
}

TEST_F(Evaluation, ANoneTypedIntoARequiredFieldIsMissing)
{
    // None typed, a blank-padded None, or nothing at all: each leaves the parameter missing,
    // positional and keyword-only alike; a parameter with a default is passed None explicitly.
    py::object f = define("def z(a, *, k, b=2):\n    return (a, k, b)\n", "z");
    CallableBlock* node = addFunctionNode(f);
    struct Case {
        const char* a;
        const char* k;
        const char* missing;
    };
    // The rows hold the text for a, the text for k and the names expected in the message, in
    // signature order. The padded " None " shows that blanks around the word do not turn it into a
    // string.
    const Case cases[] = {{"None", " None ", "a, k"}, {"1", "None", "k"}, {"None", "2", "a"}, {"", "2", "a"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.k);
        // Both fields are typed again for each row, so no value is carried over from the row
        // before.
        type(node, "a", row.a);
        type(node, "k", row.k);
        node->on_run_clicked();
        ASSERT_TRUE(node->isResultError());
        EXPECT_TRUE(node->lastErrorMessage()->starts_with(std::string("ValueError: Missing required input(s): ") + row.missing
                                                          + ". Enter values in the input widgets or connect input ports."))
            << *node->lastErrorMessage();
    }
    type(node, "a", "0");
    type(node, "k", "''");
    // b has a default of 2, yet the typed None is passed on as it stands, which the None at the
    // end of the result shows.
    type(node, "b", "None");
    node->on_run_clicked();
    ASSERT_TRUE(node->isResultValid()) << node->lastErrorMessage().value_or("");
    EXPECT_EQ(py::repr(node->outputValues()["result"]).cast<std::string>(), "(0, '', None)");
}

// What arrives on a variadic port is sorted by type. The integer and the list become positional
// values, the list as one element and not spread out; the dict is merged into the keyword
// arguments even though it comes in through "*args".
TEST_F(Evaluation, KeywordOnlyVariadicAndKeywordArguments)
{
    define("def collect(a, *values, scale, **options):\n    return (a, values, scale, options)\n", "collect");
    CallableBlock* node = addFunctionNode(ns["collect"]);
    SourceNode* first = addSource();
    SourceNode* second = addSource();
    SourceNode* mapping = addSource();
    SourceNode* plain = addSource();
    // A plain value on "**kwargs" has no key of its own, so the name of its source node is used;
    // here that gives threshold=0.5.
    plain->set_name(QStringLiteral("threshold"));
    first->announce(py::int_(7));
    second->announce(py::list(py::make_tuple(1, 2)));
    mapping->announce(py::dict(py::arg("mode") = "fast"));
    plain->announce(py::float_(0.5));
    connect(first, "out", node, "*args");
    connect(second, "out", node, "*args");
    connect(mapping, "out", node, "*args");
    connect(plain, "out", node, "**kwargs");
    type(node, "a", "1");
    type(node, "scale", "2.5");
    node->on_run_clicked();
    ASSERT_TRUE(node->isResultValid()) << node->lastErrorMessage().value_or("");
    EXPECT_EQ(py::repr(node->outputValues()["result"]).cast<std::string>(),
              "(1, (7, [1, 2]), 2.5, {'threshold': 0.5, 'mode': 'fast'})");
    // There are four connections, three of them on the same port, and each has its own
    // subscription.
    EXPECT_EQ(node->subscriptionKeys().size(), 4);
}

// The dict supplies a = 3 as a keyword while the field supplies a = 1 by position. Python refuses
// two values for one parameter with a TypeError, which must end up in the node's state and not
// leave the run as an exception.
TEST_F(Evaluation, KwargsKeyNamingAPositionalParameterFails)
{
    define("def clash(a, *values):\n    return a\n", "clash");
    CallableBlock* node = addFunctionNode(ns["clash"]);
    SourceNode* mapping = addSource();
    mapping->announce(py::dict(py::arg("a") = 3));
    connect(mapping, "out", node, "*args");
    type(node, "a", "1");
    node->on_run_clicked();
    EXPECT_TRUE(node->isResultError());
    EXPECT_NE(node->lastErrorMessage()->find("TypeError"), std::string::npos);
}

TEST_F(Evaluation, TupleResultsOnNumberedPorts)
{
    define("import numpy\n"
           "def split(n) -> tuple[int, int]:\n"
           "    return tuple(range(n))\n"
           "def listed(n) -> tuple[int, int]:\n"
           "    return [n, n]\n"
           "def pair(x):\n"
           "    return (numpy.zeros((2, 3)), 5)\n",
           "split");
    CallableBlock* split = addFunctionNode(ns["split"]);
    // Three elements for two ports: (0, 1, 2) puts 0 and 1 on them and drops the 2.
    type(split, "n", "3");
    split->on_run_clicked();
    EXPECT_EQ(split->outputValues()["result_0"].cast<int>(), 0);
    EXPECT_EQ(split->outputValues()["result_1"].cast<int>(), 1);
    // The tuple is now (0,), so the first port alone is written and the second keeps the 1 of the
    // run before. An empty tuple, tried next, writes neither port and still counts as a valid
    // result.
    type(split, "n", "1");
    split->on_run_clicked();
    EXPECT_EQ(split->outputValues()["result_0"].cast<int>(), 0);
    EXPECT_EQ(split->outputValues()["result_1"].cast<int>(), 1);
    type(split, "n", "0");
    split->on_run_clicked();
    EXPECT_TRUE(split->isResultValid());
    EXPECT_EQ(split->outputValues()["result_1"].cast<int>(), 1);

    // A list is not spread over the ports even though the annotation promises a tuple; it goes to
    // the first port whole.
    CallableBlock* listed = addFunctionNode(ns["listed"]);
    type(listed, "n", "4");
    listed->on_run_clicked();
    EXPECT_EQ(py::repr(listed->outputValues()["result_0"]).cast<std::string>(), "[4, 4]");

    // Without an annotation there is a single port, so the tuple is stored on it undivided, and
    // the log describes the elements one by one, with a shape for the array.
    CallableBlock* pair = addFunctionNode(ns["pair"], QStringLiteral("Pair"));
    type(pair, "x", "1");
    pair->on_run_clicked();
    EXPECT_TRUE(logged("INFO", "Pair: Stored tuple with 2 elements: [0]=ndarray(shape=(2, 3)) [1]=int in 'result' port"));
}

TEST_F(Evaluation, SwitchOffSkipsTheCallAndSendsNone)
{
    define("calls = []\ndef f(a):\n    calls.append(a)\n    return a\n", "f");
    CallableBlock* node = addFunctionNode(ns["f"], QStringLiteral("F"));
    CallableBlock* down = addFunctionNode(define("def g(v=5):\n    return v\n", "g"));
    connect(node, "result", down, "v");
    // Puts a value on the output by hand, so the None found after the skipped run must have been
    // written by that run.
    node->set_output_value("result", py::int_(3));
    node->set_property("input_switch", nodegraph::PropertyValue("off"));
    auto* button = qobject_cast<QPushButton*>(node->switchWidget()->make());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->text(), QStringLiteral("Switch (off)"));
    EXPECT_FALSE(node->inputValues()["switch"].cast<bool>());
    node->on_run_clicked();
    EXPECT_EQ(py::len(ns["calls"]), 0u);
    EXPECT_TRUE(node->isResultValid());
    EXPECT_TRUE(node->outputValues()["result"].is_none());
    // The None also travels downstream: the field that showed the default 5 is now empty.
    EXPECT_EQ(widgetText(down, "v"), QString());
    EXPECT_TRUE(logged("INFO", "F skipped execution (switch is False)"));

    struct Case {
        nodegraph::PropertyValue value;
        bool checked;
    };
    // Words are compared without regard to case but are not trimmed, so "YES" switches on and "
    // yes" does not. Numbers count as on when they are not zero, and null is off.
    const Case cases[] = {{"YES", true}, {" yes", false}, {"On", true}, {"0", false}, {2, true}, {0, false}, {nullptr, false}};
    for (const Case& c : cases) {
        node->set_property("input_switch", c.value);
        EXPECT_EQ(button->isChecked(), c.checked) << c.value.dump();
    }
}

// The first run stores 4 and sends it on. The second fails, and both the output and the downstream
// field keep the 4, so a failure does not wipe out the last good value.
TEST_F(Evaluation, FailureKeepsDownstreamValuesAndStaleClearsError)
{
    define("def boom(a):\n    if a < 0:\n        raise ValueError()\n    return a\n", "boom");
    CallableBlock* node = addFunctionNode(ns["boom"]);
    CallableBlock* down = addFunctionNode(define("def g(v):\n    return v\n", "g"));
    connect(node, "result", down, "v");
    type(node, "a", "4");
    node->on_run_clicked();
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("4"));
    type(node, "a", "-1");
    node->on_run_clicked();
    EXPECT_TRUE(node->isResultError());
    // The exception has no text of its own, so the message starts with "ValueError: " and an empty
    // line: 12 characters and two line breaks make the 14 compared.
    EXPECT_EQ(node->lastErrorMessage()->substr(0, 14), "ValueError: \n\n");
    EXPECT_EQ(node->outputValues()["result"].cast<int>(), 4);
    EXPECT_EQ(widgetText(down, "v"), QStringLiteral("4"));
    // The edit alone, with no new run, clears the error and its message and makes the node stale.
    type(node, "a", "2");
    EXPECT_FALSE(node->isResultError());
    EXPECT_FALSE(node->lastErrorMessage());
    EXPECT_EQ(node->icon(), plexora::callable::statusBadges().staleIcon);
}

// The function calls back into the run of its own node. The inner run must be skipped while the
// outer one is going on; otherwise the two would call each other without end.
TEST_F(Evaluation, NestedRunIsSkipped)
{
    define("runs = []\nnode_ref = []\n"
           "def again(a):\n    runs.append(a)\n    node_ref[0]()\n    return a\n",
           "again");
    CallableBlock* node = addFunctionNode(ns["again"], QStringLiteral("Again"));
    ns["node_ref"].attr("append")(py::cpp_function([node] { node->on_run_clicked(); }));
    type(node, "a", "1");
    node->on_run_clicked();
    EXPECT_EQ(py::len(ns["runs"]), 1u);
    EXPECT_TRUE(node->isResultValid());
    // Looks for a record with both the unfilled format and the finished message, so the log call
    // must pass the node name as an argument and not build it into the text.
    bool found = false;
    for (const LogRecord& record : logs())
        found |= record.format == "Skipping nested run of %s" && record.message == "Skipping nested run of Again";
    EXPECT_TRUE(found);
}

// KeyboardInterrupt is not derived from Python's Exception, so it is passed on to the caller and
// does not become an error on the node. The executing flag must be cleared on this way out too, or
// later runs would be skipped as nested.
TEST_F(Evaluation, InterruptPropagatesAndClearsExecuting)
{
    CallableBlock* node = addFunctionNode(define("def stop(a=1):\n    raise KeyboardInterrupt()\n", "stop"));
    EXPECT_THROW(node->on_run_clicked(), py::error_already_set);
    EXPECT_FALSE(node->isExecuting());
    EXPECT_FALSE(node->isResultError());
}

TEST_F(Evaluation, SignatureReadOnceAndEachTextConvertedOncePerChange)
{
    // The originals are kept under their own names for two reasons: the counting versions call
    // them, and they are put back at the end.
    py::exec(R"(
import ast, inspect
counts = {'signature': 0, 'literal': 0}
_signature, _literal = inspect.signature, ast.literal_eval
def counting_signature(*args, **kwargs):
    counts['signature'] += 1
    return _signature(*args, **kwargs)
def counting_literal(*args, **kwargs):
    counts['literal'] += 1
    return _literal(*args, **kwargs)
def scale(v, factor: float = 2.0, *, label: str = 'x'):
    return (v * factor, label)
)", ns);
    CallableBlock* node = addFunctionNode(ns["scale"]);
    type(node, "v", "3");
    type(node, "factor", "2.5");
    type(node, "label", "plain words");
    // The counters go in after the node has been made and its texts typed, so they see just the
    // three runs, the later edit and the run after it.
    py::module_::import("inspect").attr("signature") = ns["counting_signature"];
    py::module_::import("ast").attr("literal_eval") = ns["counting_literal"];
    const auto count = [&](const char* what) { return ns["counts"][what].cast<int>(); };
    for (int run = 0; run < 3; ++run)
        node->on_run_clicked();
    type(node, "v", "4");
    node->on_run_clicked();
    // These modules are shared by the whole interpreter, so the originals go back before the first
    // assertion, which could leave the test early and pass the counters on to other tests.
    py::module_::import("inspect").attr("signature") = ns["_signature"];
    py::module_::import("ast").attr("literal_eval") = ns["_literal"];

    ASSERT_TRUE(node->isResultValid()) << node->lastErrorMessage().value_or("");
    EXPECT_EQ(py::repr(node->outputValues()["result"]).cast<std::string>(), "(10.0, 'plain words')");
    EXPECT_EQ(count("signature"), 0) << "the signature was read when the node was made";
    EXPECT_EQ(count("literal"), 1) << "only the changed text is converted again";
}

// The function changes the list it is given. If the converted list were kept and passed again, the
// second run would start from [1, 2, 0] and return 4; a fresh list gives 3 both times.
TEST_F(Evaluation, AMutableLiteralIsFreshOnEveryRun)
{
    CallableBlock* node = addFunctionNode(define("def grow(items):\n    items.append(0)\n    return len(items)\n", "grow"));
    type(node, "items", "[1, 2]");
    node->on_run_clicked();
    node->on_run_clicked();
    EXPECT_EQ(node->outputValues()["result"].cast<int>(), 3) << "the second run gets [1, 2] again";
}

} // namespace
