/*
 * Gives every test a new graph whose widget is already shown, so that a command's effect can be
 * checked through node positions, the undo stack and the status bar. SetUp registers the node
 * types first, because add() and chain() create nodes from their type strings. TearDown separates
 * the widget from the window before the graph goes.
 */
#pragma once
// A graph on a shown viewer inside a main window (whose status bar the commands write to), small
// node classes, and a prompt recorder that answers the graph's questions.

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "support/graph_prompts.hpp"
#include "tests/support/prompt_recorder.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

#include <memory>

namespace commands_test {

/// An input "in" and an output "out".
class StepNode : public nodegraph::BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.steps"), QStringLiteral("Step"), QStringLiteral("StepNode")};
    }
    StepNode() : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("out"));
    }
};

/// A node of an if/else-like pair: it keeps its partner's id in "paired_node_id".
class PairedNode : public nodegraph::BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.pairs"), QStringLiteral("Paired"), QStringLiteral("PairedNode")};
    }
    PairedNode() : BaseNode(nodeType()) { create_property(QStringLiteral("paired_node_id"), ""); }
};

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plexora::prompts::routeGraphDialogs();
        graph = std::make_unique<nodegraph::NodeGraph>();
        graph->register_node<StepNode>();
        graph->register_node<PairedNode>();
        graph->register_node<nodegraph::BackdropNode>();
        window.setCentralWidget(graph->widget());
        window.resize(900, 600);
        window.show();
        // Handles the pending show and resize events now, so they don't arrive in the middle of a
        // test.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // setCentralWidget() made the window the widget's owner; taking it back ends that
        // ownership before the graph is reset, since the window outlives the graph.
        window.takeCentralWidget();
        graph.reset();
    }

    nodegraph::BaseNode* add(double x = 0.0, double y = 0.0, const QString& type = StepNode::nodeType().type())
    {
        return graph->create_node(type, {}, false, QPointF(x, y));
    }
    QString status() const { return window.statusBar()->currentMessage(); }
    // Places n steps 200 apart and joins each "out" to the next "in": chain(3) gives x 0, 200, 400
    // and two connections. Zero gives an empty vector.
    std::vector<nodegraph::BaseNode*> chain(int n)
    {
        std::vector<nodegraph::BaseNode*> nodes;
        for (int i = 0; i < n; ++i) {
            nodes.push_back(add(200.0 * i, 0.0));
            if (i > 0)
                nodes[i - 1]->output_ports()[0]->connect_to(nodes[i]->input_ports()[0]);
        }
        return nodes;
    }
    int connectionCount() const
    {
        // Counts from the input side only, so a pipe isn't counted again at its output.
        int count = 0;
        for (nodegraph::BaseNode* node : graph->all_nodes())
            for (nodegraph::Port* port : node->input_ports())
                count += static_cast<int>(port->connected_ports().size());
        return count;
    }

    QMainWindow window;
    std::unique_ptr<nodegraph::NodeGraph> graph;
    plexora::testing::PromptRecorder prompts;
    // Built from prompts, so it must stay declared after it: it is then constructed later and
    // destroyed earlier.
    plexora::prompts::ScopedHandler promptScope{prompts};
};

} // namespace commands_test
