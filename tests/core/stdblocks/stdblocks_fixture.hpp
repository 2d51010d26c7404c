#pragma once
// Shared pieces of the built-in node tests: a graph with views and every built-in type, function
// nodes made from Python callables, a receiver that records what reaches it, and the root log.

#include <pybind11/embed.h>

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"

#include "nodegraph/node_graph.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace stdblocks_test {

namespace py = pybind11;
using plexora::stdblocks::Held;
using plexora::stdblocks::PyKind;

/// Records every value pushed into its inputs "in" and "in2"; can be told to fail.
class Receiver : public nodegraph::BaseNode, public plexora::callable::ValueReceiver {
public:
    static nodegraph::NodeType nodeType() { return {QStringLiteral("test.receiver"), QStringLiteral("Receiver"), QStringLiteral("Receiver")}; }
    Receiver();
    void updateInputWidget(const QString& port, py::object value) override;

    /// What arrived, in order: the receiving port and the value.
    std::size_t count() const { return m_ports.size(); }
    QString port(std::size_t at) const { return m_ports.at(at); }
    py::object value(std::size_t at) const { return (*m_values)[at]; }
    py::object last() const { return value(count() - 1); }
    void clear();

    bool fail = false;
    /// Called after each value is recorded, with the number recorded so far.
    std::function<void(std::size_t)> afterValue;

private:
    std::vector<QString> m_ports;
    Held<PyKind::List> m_values;
};

struct LogRecord {
    std::string level;
    std::string message;
};

class BuiltinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A node of a registered type, on the graph.
    template <class Node>
    Node* add(const QString& type)
    {
        return dynamic_cast<Node*>(graph->create_node(type));
    }
    Receiver* addReceiver();
    /// A function node for a Python callable defined by `source`; `identifier` and `className`
    /// give its type the way the library wrapper names numpy functions.
    plexora::callable::CallableBlock* addFunction(const std::string& source, const std::string& name,
                                                  const QString& identifier = {}, const QString& className = {});
    void connect(nodegraph::BaseNode* from, const QString& out, nodegraph::BaseNode* to, const QString& in);
    /// Types `text` into a node's text input as a user would.
    void type(nodegraph::BaseNode* node, const QString& widget, const QString& text);
    QString text(nodegraph::BaseNode* node, const QString& widget) const;
    /// Python's `eval` of an expression (for expected values).
    py::object pyEval(const std::string& expression);

    std::vector<LogRecord> logs() const;
    bool logged(const std::string& level, const std::string& message) const;
    int countLogged(const std::string& level, const std::string& part) const;
    void clearLogs();

    std::unique_ptr<nodegraph::NodeGraph> graph;
    /// The test's Python namespace.
    Held<PyKind::Dict> scope;
    py::dict& ns() const { return *scope; }
    Held<> capture;
};

std::vector<QString> inputNames(const nodegraph::BaseNode* node);
std::vector<QString> outputNames(const nodegraph::BaseNode* node);
/// The `_output_values` entry of a node (None when absent).
py::object recorded(nodegraph::BaseNode* node, const QString& port);

} // namespace stdblocks_test
