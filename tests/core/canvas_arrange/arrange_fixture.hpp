/*
 * Gives each test a fresh graph of simple nodes and a way to watch or replace the layout engine
 * behind it. The auto-layout hook and the engine are process-wide, so they are reset both before
 * and after a test. Helpers create nodes and pipes by port name, and recordEngine() keeps a copy
 * of each request while the real engine still answers it. A test calls it before the layout and
 * then compares the recorded calls, the node positions and the undo count.
 */
#pragma once
// A graph with views, two small node classes, a recorder of what the engine is given, and a
// capture of this module's log records.

#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include "core/canvas_arrange/canvas_arrange.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "support/export.hpp"

#include <QUndoStack>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plexora::arrange::test {

namespace py = pybind11;
using nodegraph::BaseNode;

/// Two inputs ("in", "aux") and two outputs ("out", "alt").
class BlockNode : public BaseNode {
public:
    // The type string made from this is what create_node() looks up, so the class has to be
    // registered with the graph first.
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.arrange"), QStringLiteral("Block"), QStringLiteral("BlockNode")};
    }
    BlockNode()
        : BaseNode(nodeType())
    {
        // The order of these calls fixes the port indices the engine is given: "in" and "out" are
        // 0, "aux" and "alt" are 1.
        add_input(QStringLiteral("in"), true);
        add_input(QStringLiteral("aux"), true);
        add_output(QStringLiteral("out"));
        add_output(QStringLiteral("alt"));
    }
};

/// What one engine call was given.
struct EngineCall {
    // Held by value, because the references an engine receives need not outlive the call.
    std::vector<layout::NodeInput> nodes;
    std::vector<layout::EdgeInput> edges;
    layout::LayoutOptions options;
};

/// Log records of one logger while it lives: (level name, message). Holds Python objects, so it
/// shares pybind11's hidden visibility.
class PLEXORA_INTERNAL LogCapture {
public:
    explicit LogCapture(const std::string& loggerName)
    {
        py::dict scope;
        // The handler stores plain tuples with the message already formatted, so later changes to
        // a record's arguments cannot alter what was captured.
        py::exec(R"(
import logging
class Capture(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []
    def emit(self, record):
        self.records.append((record.levelname, record.getMessage()))
)",
                 scope);
        m_handler = scope["Capture"]();
        m_logger = py::module_::import("logging").attr("getLogger")(loggerName);
        // 10 is logging's DEBUG level. Without it the logger could drop low-level records before
        // any handler sees them.
        m_logger.attr("setLevel")(10);
        m_logger.attr("addHandler")(m_handler);
    }
    // Python keeps loggers for the life of the process, so a handler left attached would go on
    // collecting in later tests.
    ~LogCapture() { m_logger.attr("removeHandler")(m_handler); }
    std::vector<std::pair<std::string, std::string>> records() const
    {
        return m_handler.attr("records").cast<std::vector<std::pair<std::string, std::string>>>();
    }

private:
    py::object m_handler;
    py::object m_logger;
};

class ArrangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nodegraph::NodeGraph::hooks().autoLayoutNodes.restoreDefault();
        testing::setEngine({});
        graph = std::make_unique<nodegraph::NodeGraph>();
        graph->register_node<BlockNode>();
        graph->register_node<nodegraph::BackdropNode>();
    }
    void TearDown() override
    {
        // The graph goes first, while the test's engine is still set. The engine is reset next,
        // since a recording one points at this fixture.
        graph.reset();
        testing::setEngine({});
        nodegraph::NodeGraph::hooks().autoLayoutNodes.restoreDefault();
    }

    BaseNode* block(double x, double y)
    {
        return graph->create_node(BlockNode::nodeType().type(), {}, false, QPointF(x, y));
    }
    nodegraph::BackdropNode* backdrop(double x, double y, double width, double height)
    {
        // create_node() returns the base type, and set_size() is called on the backdrop class.
        auto* node = dynamic_cast<nodegraph::BackdropNode*>(
            graph->create_node(nodegraph::BackdropNode::nodeType().type(), {}, false, QPointF(x, y)));
        node->set_size(width, height);
        return node;
    }
    static void connect(BaseNode* from, const char* out, BaseNode* to, const char* in)
    {
        from->get_output(QString::fromUtf8(out))->connect_to(to->get_input(QString::fromUtf8(in)));
    }
    /// Records every engine call and answers with the real engine.
    void recordEngine()
    {
        // Captures this fixture, so it must not stay installed past the test; TearDown() removes
        // it.
        testing::setEngine([this](const auto& nodes, const auto& edges, const layout::LayoutOptions& options) {
            calls.push_back({nodes, edges, options});
            return layout::layout(nodes, edges, &options);
        });
    }
    /// Every node's position, in graph order.
    std::vector<QPointF> positions() const
    {
        // Graph order makes two results comparable element by element, for instance before a
        // layout and after its undo.
        std::vector<QPointF> all;
        for (const BaseNode* node : graph->all_nodes())
            all.push_back(node->pos());
        return all;
    }
    int undoCount() const { return graph->undo_stack()->count(); }

    std::unique_ptr<nodegraph::NodeGraph> graph;
    std::vector<EngineCall> calls;
};

} // namespace plexora::arrange::test
