#pragma once
// Small node classes and a headless graph for the model tests.

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view_interface.hpp"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>
#include <vector>

/// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace nodegraph::testing {

/// One output "out" and a text property "value".
class SourceNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.nodes"), QStringLiteral("Source"), QStringLiteral("SourceNode")}; }
    SourceNode()
        : BaseNode(nodeType())
    {
        add_output(QStringLiteral("out"));
        add_text_input(QStringLiteral("value"), QStringLiteral("Value"), QStringLiteral("1"));
    }
};

/// A single input "in", a multi input "many", an output "out"; records its hook calls.
class SinkNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.nodes"), QStringLiteral("Sink"), QStringLiteral("SinkNode")}; }
    SinkNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_input(QStringLiteral("many"), true);
        add_output(QStringLiteral("out"));
    }
    void on_input_connected(Port* in, Port* out) override
    {
        calls.append(QStringLiteral("connected %1<-%2").arg(in->name(), out->node()->name()));
    }
    void on_input_disconnected(Port* in, Port* out) override
    {
        calls.append(QStringLiteral("disconnected %1<-%2").arg(in->name(), out ? out->node()->name() : QString()));
    }
    QStringList calls;
};

/// Allows port deletion; grows "statement_N" properties with its ports.
class BranchNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.flow"), QStringLiteral("Branch"), QStringLiteral("BranchNode")}; }
    BranchNode()
        : BaseNode(nodeType())
    {
        set_port_deletion_allowed(true);
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("case_1"));
        create_property(QStringLiteral("statement_1"), "x > 0");
    }
    void addCase(const QString& statement)
    {
        const int n = static_cast<int>(output_ports().size()) + 1;
        add_output(QStringLiteral("case_%1").arg(n));
        create_property(QStringLiteral("statement_%1").arg(n), statement.toStdString());
    }
};

/// Runs every test with the three node classes registered: headless, or (when ctest runs the binary
/// a second time with NODEGRAPH_TESTS_WITH_VIEWS set) with the installed views, so both sides of the
/// view seam see the same edits.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("NODEGRAPH_TESTS_WITH_VIEWS")) {
            m_previousFactory = viewFactory();
            ASSERT_NE(m_previousFactory, nullptr);
        } else {
            m_previousFactory = setViewFactory(nullptr);
        }
        graph = std::make_unique<NodeGraph>();
        graph->register_node<SourceNode>();
        graph->register_node<SinkNode>();
        graph->register_node<BranchNode>();
    }
    void TearDown() override
    {
        graph.reset();
        setViewFactory(m_previousFactory);
    }

    SourceNode* source(const QString& name = {})
    {
        return static_cast<SourceNode*>(graph->create_node(SourceNode::nodeType().type(), name));
    }
    SinkNode* sink(const QString& name = {})
    {
        return static_cast<SinkNode*>(graph->create_node(SinkNode::nodeType().type(), name));
    }

    std::unique_ptr<NodeGraph> graph;

private:
    ViewFactory* m_previousFactory = nullptr;
};

/// Collects the graph's signals as readable lines, in delivery order.
class SignalLog {
public:
    explicit SignalLog(NodeGraph& graph)
    {
        graph.node_created.connect([this](BaseNode* n) { lines.append("created " + n->name()); });
        graph.nodes_deleted.connect([this](const QStringList& ids) { lines.append("deleted " + ids.join(',')); });
        graph.port_connected.connect([this](Port* in, Port* out) { lines.append("connected " + describe(in, out)); });
        graph.port_disconnected.connect([this](Port* in, Port* out) { lines.append("disconnected " + describe(in, out)); });
        graph.property_changed.connect([this](BaseNode* n, const QString& name, const PropertyValue& v) {
            lines.append(QStringLiteral("property %1.%2=%3").arg(n->name(), name, QString::fromStdString(v.dump())));
        });
        graph.node_selection_changed.connect([this](const std::vector<BaseNode*>& sel, const std::vector<BaseNode*>& desel) {
            lines.append(QStringLiteral("selection +%1 -%2").arg(names(sel), names(desel)));
        });
    }

    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }

    QStringList lines;

private:
    static QString describe(Port* in, Port* out)
    {
        return QStringLiteral("%1.%2<-%3.%4").arg(in->node()->name(), in->name(), out->node()->name(), out->name());
    }
    static QString names(const std::vector<BaseNode*>& nodes)
    {
        QStringList list;
        for (BaseNode* n : nodes)
            list.append(n->name());
        return list.join(',');
    }
};

} // namespace nodegraph::testing
