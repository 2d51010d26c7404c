/*
 * Sets up the graph, the log capture and the helper calls that the built-in node tests run on,
 * together with a receiving node that notes what is pushed into it. SetUp registers the node types
 * and hangs a Python handler on the root logger; TearDown undoes both. Between the two, tests add
 * and wire nodes through the graph, then read arrivals from the receiver and messages from the
 * handler's list. One Python namespace serves the capture code, the function sources and evaluated
 * expressions, so a name defined by one can be used, or replaced, by the next.
 */
#include "stdblocks_fixture.hpp"

#include "core/callableblock/callable_type.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <stdexcept>

namespace stdblocks_test {

Receiver::Receiver()
    : BaseNode(nodeType())
{
    add_input(QStringLiteral("in"));
    add_input(QStringLiteral("in2"));
}

// A refused value throws before anything is stored, so count() covers accepted values only.
void Receiver::updateInputWidget(const QString& port, py::object value)
{
    if (fail)
        throw std::runtime_error("receiver refused the value");
    // Ports and values are kept in two lists that must grow together, since an index into one is
    // used for the other. The callback runs after both appends, so it can already read the new
    // entry through last().
    m_ports.push_back(port);
    m_values->append(std::move(value));
    if (afterValue)
        afterValue(count());
}

// Drops the recorded arrivals only; fail and afterValue keep their settings.
void Receiver::clear()
{
    m_ports.clear();
    m_values->attr("clear")();
}

void BuiltinTest::SetUp()
{
    graph = std::make_unique<nodegraph::NodeGraph>();
    plexora::stdblocks::registerBuiltinNodes(graph->node_factory());
    graph->register_node<Receiver>();
    py::exec(R"(
import logging
class _Capture(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []
    def emit(self, record):
        self.records.append((record.levelname, record.getMessage()))
capture = _Capture()
logging.getLogger().addHandler(capture)
logging.getLogger().setLevel(logging.DEBUG)
)", ns());
    *capture = ns()["capture"];
}

void BuiltinTest::TearDown()
{
    // The graph goes first, so anything logged while its nodes are destroyed still reaches the
    // handler. The root logger is shared by the whole process, and a handler left on it would go
    // on collecting during later tests.
    graph.reset();
    py::module_::import("logging").attr("getLogger")().attr("removeHandler")(*capture);
}

Receiver* BuiltinTest::addReceiver()
{
    return add<Receiver>(Receiver::nodeType().type());
}

// Runs the source, looks up the callable by name and registers a node type for it before creating
// the node. The type's name is the identifier, a dot and the class name, so "a.b" with "c" gives
// "a.b.c". A class name passed without an identifier is ignored, and the record keeps the names it
// was created with.
plexora::callable::CallableBlock* BuiltinTest::addFunction(const std::string& source, const std::string& name,
                                                           const QString& identifier, const QString& className)
{
    py::exec(source, ns());
    plexora::callable::CallableRecord record = plexora::callable::createFromFunction(ns()[name.c_str()]);
    if (!identifier.isEmpty()) {
        record.identifier = identifier;
        record.className = className;
    }
    plexora::callable::registerCallableType(graph->node_factory(), record);
    return add<plexora::callable::CallableBlock>(record.identifier + QLatin1Char('.') + record.className);
}

void BuiltinTest::connect(nodegraph::BaseNode* from, const QString& out, nodegraph::BaseNode* to, const QString& in)
{
    from->get_output(out)->connect_to(to->get_input(in));
}

void BuiltinTest::type(nodegraph::BaseNode* node, const QString& widget, const QString& text)
{
    node->get_widget(widget)->set_value(text);
}

QString BuiltinTest::text(nodegraph::BaseNode* node, const QString& widget) const
{
    // A function node makes a pushed value's text when its widget is drawn or read.
    if (auto* function = dynamic_cast<plexora::callable::CallableBlock*>(node))
        function->showPendingValues();
    return node->get_widget(widget)->get_value().toString();
}

// Evaluates in the test's namespace, so expressions can use what addFunction's sources defined.
py::object BuiltinTest::pyEval(const std::string& expression)
{
    return py::eval(expression, ns());
}

std::vector<LogRecord> BuiltinTest::logs() const
{
    std::vector<LogRecord> out;
    for (py::handle record : capture->attr("records"))
        out.push_back({record[py::int_(0)].cast<std::string>(), record[py::int_(1)].cast<std::string>()});
    return out;
}

// Needs the whole message to be equal, whereas countLogged accepts a part of it.
bool BuiltinTest::logged(const std::string& level, const std::string& message) const
{
    for (const LogRecord& record : logs()) {
        if (record.level == level && record.message == message)
            return true;
    }
    return false;
}

// An empty part is found in every message, so it counts all records of the level.
int BuiltinTest::countLogged(const std::string& level, const std::string& part) const
{
    int count = 0;
    for (const LogRecord& record : logs()) {
        if (record.level == level && record.message.find(part) != std::string::npos)
            ++count;
    }
    return count;
}

void BuiltinTest::clearLogs()
{
    // Empties the handler's own list in place, so later records go on arriving in the list that
    // logs() reads.
    capture->attr("records").attr("clear")();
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

py::object recorded(nodegraph::BaseNode* node, const QString& port)
{
    return plexora::callable::recordedValue(node, port);
}

} // namespace stdblocks_test
