#pragma once
// Shared pieces of the function node tests: a graph with views, callables defined in Python,
// a captured root log, and a value-source node that behaves like the variable node.

#include <pybind11/embed.h>

#include "core/callableblock/callableblock.hpp"

#include "nodegraph/node_graph.hpp"
#include "support/export.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Readable QString in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace callable_test {

namespace py = pybind11;
using plexora::callable::CallableBlock;
using plexora::callable::CallableRecord;

/// Records the root logger saw since the fixture started (its own and those of named loggers).
struct LogRecord {
    std::string level;
    std::string message;
    std::string format;
    std::string logger;
    bool withTraceback = false;
};

// The fixture classes hold Python objects, whose types pybind11 hides; the classes are hidden too.

/// A value source like the variable node: records "out", pushes it, then calls its callbacks.
class PLEXORA_INTERNAL SourceNode : public nodegraph::BaseNode,
                   public plexora::callable::ValueRecord,
                   public plexora::callable::ValueSource,
                   public plexora::callable::CurrentValue {
public:
    static nodegraph::NodeType nodeType() { return {QStringLiteral("test.source"), QStringLiteral("Source"), QStringLiteral("Source")}; }
    SourceNode();
    ~SourceNode() override;

    py::dict outputValues() override { return *m_values; }
    void addValueChangeCallback(py::object callback) override;
    void removeValueChangeCallback(py::object callback) override;
    std::weak_ptr<const void> sourceLifetime() const override { return m_alive; }
    py::object getValue() override;

    /// Records, pushes and announces a new value.
    void announce(py::object value);
    std::size_t callbackCount() const { return m_callbacks->size(); }

private:
    std::unique_ptr<py::dict> m_values;
    std::unique_ptr<py::list> m_callbacks;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class PLEXORA_INTERNAL CallableTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Defines Python names from `source` in the test namespace and returns `name`.
    py::object define(const std::string& source, const std::string& name);
    /// Registers `record` and creates a node of it on the graph.
    CallableBlock* addNode(const CallableRecord& record);
    CallableBlock* addFunctionNode(py::object function, const QString& nodeName = {});
    SourceNode* addSource();
    /// Connects output `outName` of `from` to input `inName` of `to`.
    void connect(nodegraph::BaseNode* from, const QString& outName, nodegraph::BaseNode* to, const QString& inName);
    /// Types `text` into the parameter widget as a user would (announced like a finished edit).
    void type(CallableBlock* node, const QString& param, const QString& text);
    /// The widget's text as it is read or drawn (pushed values shown).
    QString widgetText(CallableBlock* node, const QString& name);
    /// Processes events until `done` or `ms` milliseconds passed; returns `done()`.
    bool waitFor(const std::function<bool()>& done, int ms = 2000);
    /// Lets the event loop run for `ms` milliseconds.
    void pause(int ms);

    std::vector<LogRecord> logs() const;
    bool logged(const std::string& level, const std::string& message) const;
    bool loggedContaining(const std::string& level, const std::string& part) const;
    void clearLogs();

    std::unique_ptr<nodegraph::NodeGraph> graph;
    py::dict ns;
    py::object capture;
};

std::vector<QString> inputNames(const nodegraph::BaseNode* node);
std::vector<QString> outputNames(const nodegraph::BaseNode* node);

} // namespace callable_test
