/*
 * Builds small node graphs around Python callables and lets tests drive and observe them. A test
 * defines a function in the shared namespace, turns it into a node, wires it to a value source,
 * and then waits on the event loop for the outcome. Log output is gathered by a Python handler on
 * the root logger and read back as C++ records. Python is used with the GIL held, and the waiting
 * helpers give it up so that other threads can run Python meanwhile.
 */
#include "callable_fixture.hpp"

#include "core/callableblock/module_setup.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace callable_test {

SourceNode::SourceNode()
    : BaseNode(nodeType())
    , m_values(std::make_unique<py::dict>())
    , m_callbacks(std::make_unique<py::list>())
{
    add_output(QStringLiteral("out"));
}

// The members would otherwise be destroyed after the body, when `gil` is already released, so both
// Python containers are dropped by hand while it is held.
SourceNode::~SourceNode()
{
    py::gil_scoped_acquire gil;
    m_values.reset();
    m_callbacks.reset();
}

// Membership is tested with Python's ==, so a second bound method of the same object and function
// counts as already registered.
void SourceNode::addValueChangeCallback(py::object callback)
{
    if (!m_callbacks->contains(callback))
        m_callbacks->append(callback);
}

// Python's list.remove raises ValueError for a missing item; the check turns that case into a
// no-op.
void SourceNode::removeValueChangeCallback(py::object callback)
{
    if (m_callbacks->contains(callback))
        m_callbacks->attr("remove")(callback);
}

// None until the first announce().
py::object SourceNode::getValue()
{
    return m_values->contains("out") ? py::object((*m_values)["out"]) : py::none();
}

// The order matters to receivers: the value is recorded first, so getValue() already returns it
// when a peer or callback asks. Each connected peer then gets the value and is marked stale, as
// far as it supports either, and the callbacks come last. An exception from one callback ends the
// call, and the later ones are not run.
void SourceNode::announce(py::object value)
{
    (*m_values)["out"] = value;
    for (nodegraph::Port* peer : get_output(QStringLiteral("out"))->connected_ports()) {
        if (auto* receiver = dynamic_cast<plexora::callable::ValueReceiver*>(peer->node()))
            receiver->updateInputWidget(peer->name(), value);
        if (auto* stale = dynamic_cast<plexora::callable::StaleMarkable*>(peer->node()))
            stale->markAsStale();
    }
    for (py::handle callback : py::list(*m_callbacks))
        callback(value);
}

void CallableTest::SetUp()
{
    plexora::callable::setUpCallableModule();
    graph = std::make_unique<nodegraph::NodeGraph>();
    ns = py::dict();
    // Each entry holds the level, the formatted message, the raw template, the logger's name and
    // whether exception info was attached. logs() reads them by position, so the two must change
    // together.
    py::exec(R"(
import logging
class _Capture(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []
    def emit(self, record):
        self.records.append((record.levelname, record.getMessage(), str(record.msg), record.name,
                             record.exc_info is not None))
capture = _Capture()
logging.getLogger().addHandler(capture)
logging.getLogger().setLevel(logging.DEBUG)
)", ns);
    capture = ns["capture"];
}

void CallableTest::TearDown()
{
    // The graph goes first, while the handler is still attached. Without the removal below, the
    // root logger would keep one more handler after each test.
    graph.reset();
    py::module_::import("logging").attr("getLogger")().attr("removeHandler")(capture);
}

// Names stay in `ns` for the whole test, so later source can use what earlier calls defined.
py::object CallableTest::define(const std::string& source, const std::string& name)
{
    py::exec(source, ns);
    return ns[name.c_str()];
}

CallableBlock* CallableTest::addNode(const CallableRecord& record)
{
    plexora::callable::registerCallableType(graph->node_factory(), record);
    // The type name joins both parts with a dot: identifier `a.b` and class `C` give `a.b.C`. The
    // result is null if the created node is not a CallableBlock.
    return dynamic_cast<CallableBlock*>(graph->create_node(record.identifier + QLatin1Char('.') + record.className));
}

CallableBlock* CallableTest::addFunctionNode(py::object function, const QString& nodeName)
{
    CallableRecord record = plexora::callable::createFromFunction(std::move(function));
    if (!nodeName.isEmpty())
        record.nodeName = nodeName;
    return addNode(record);
}

SourceNode* CallableTest::addSource()
{
    // Registers the type once per graph, so a test can add several sources.
    if (!graph->node_factory().has(SourceNode::nodeType().type()))
        graph->register_node<SourceNode>();
    return dynamic_cast<SourceNode*>(graph->create_node(SourceNode::nodeType().type()));
}

void CallableTest::connect(nodegraph::BaseNode* from, const QString& outName, nodegraph::BaseNode* to, const QString& inName)
{
    // Both ports must exist; the pointers are used unchecked.
    from->get_output(outName)->connect_to(to->get_input(inName));
}

void CallableTest::type(CallableBlock* node, const QString& param, const QString& text)
{
    node->get_widget(param)->set_value(text);
}

QString CallableTest::widgetText(CallableBlock* node, const QString& name)
{
    // Read as the editor reads a widget: a pushed value's text is made on reading.
    node->showPendingValues();
    return node->get_widget(name)->get_value().toString();
}

// The GIL is released only around each 5 ms wait and is back before `done` runs, so the condition
// may touch Python objects. `done` is called once more at the end and should therefore have no
// side effects. With `ms` at 0 it is tested without waiting.
bool CallableTest::waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        py::gil_scoped_release release;
        QTest::qWait(5);
    }
    return done();
}

void CallableTest::pause(int ms)
{
    // Without the release, other threads that need Python would stand still for the whole pause.
    py::gil_scoped_release release;
    QTest::qWait(ms);
}

std::vector<LogRecord> CallableTest::logs() const
{
    std::vector<LogRecord> out;
    for (py::handle record : capture.attr("records"))
        out.push_back({record[py::int_(0)].cast<std::string>(), record[py::int_(1)].cast<std::string>(),
                       record[py::int_(2)].cast<std::string>(), record[py::int_(3)].cast<std::string>(),
                       record[py::int_(4)].cast<bool>()});
    return out;
}

// Compares the formatted message in full; loggedContaining() is the choice when part of the text
// varies.
bool CallableTest::logged(const std::string& level, const std::string& message) const
{
    for (const LogRecord& record : logs()) {
        if (record.level == level && record.message == message)
            return true;
    }
    return false;
}

bool CallableTest::loggedContaining(const std::string& level, const std::string& part) const
{
    for (const LogRecord& record : logs()) {
        if (record.level == level && record.message.find(part) != std::string::npos)
            return true;
    }
    return false;
}

void CallableTest::clearLogs()
{
    // Empties the list in place, so the handler goes on appending to the same one.
    capture.attr("records").attr("clear")();
}

std::vector<QString> inputNames(const nodegraph::BaseNode* node)
{
    std::vector<QString> names;
    for (const auto& [name, port] : node->inputs())
        names.push_back(name);
    return names;
}

std::vector<QString> outputNames(const nodegraph::BaseNode* node)
{
    std::vector<QString> names;
    for (const auto& [name, port] : node->outputs())
        names.push_back(name);
    return names;
}

} // namespace callable_test
