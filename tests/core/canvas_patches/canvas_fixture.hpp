#pragma once
// Shared pieces of the canvas adaptation tests: a Python log capture, a stand-in for the layout
// module that the auto-layout adjustment loads, a graph on a shown viewer, and two node classes.

#include <pybind11/embed.h>

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

namespace canvastest {

/// Records what the root logger receives (level name, formatted message) while it lives.
/// Hidden, as the pybind11 handler it holds is: a test binary exports nothing.
class [[gnu::visibility("hidden")]] LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::pair<std::string, std::string>> records() const;
    /// Messages of one level, in order.
    std::vector<std::string> messages(const std::string& level) const;
    void clear();

private:
    pybind11::object m_handler;
};

/// Makes `orvane_ext_plexora.core.canvas_arrange` importable with a counting
/// `patch_nodegraph_auto_layout`, or removes it again.
void provideCanvasArrange(bool available);
/// How often the stand-in's `patch_nodegraph_auto_layout` ran.
int canvasArrangeCalls();

/// Inputs "a" and "b", output "out".
class TwoInNode : public nodegraph::BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.canvas"), QStringLiteral("Two In"), QStringLiteral("TwoInNode")};
    }
    TwoInNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("a"));
        add_input(QStringLiteral("b"));
        add_output(QStringLiteral("out"));
    }
};

/// No ports at all.
class BareNode : public nodegraph::BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.canvas"), QStringLiteral("Bare"), QStringLiteral("BareNode")};
    }
    BareNode()
        : BaseNode(nodeType())
    {
    }
};

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { graph.reset(); }
    nodegraph::BaseNode* make(const nodegraph::NodeType& type, const QString& name, QPointF pos = {});

    std::unique_ptr<nodegraph::NodeGraph> graph;
    nodegraph::NodeViewer* viewer = nullptr;
};

} // namespace canvastest
