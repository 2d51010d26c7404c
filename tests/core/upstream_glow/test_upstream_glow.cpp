// Upstream traversal orders, the dimmed colour, marking and clearing nodes and pipes, and the
// outline painted over highlighted node items.

#include <gtest/gtest.h>

#include "core/upstream_glow/upstream_glow.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>

namespace {

using namespace plexora::glow;
using nodegraph::BaseNode;

/// Inputs "p1" and "p2", output "out".
class StepNode : public BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.glow"), QStringLiteral("Step"), QStringLiteral("StepNode")};
    }
    StepNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("p1"));
        add_input(QStringLiteral("p2"));
        add_output(QStringLiteral("out"));
    }
};

// Builds small graphs by name. The graph owns the nodes and the map only holds plain pointers, so
// entries are valid as long as the graph lives.
class Glow : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph = std::make_unique<nodegraph::NodeGraph>();
        graph->register_node<StepNode>();
        graph->register_node<nodegraph::BackdropNode>();
    }
    BaseNode* node(const std::string& name)
    {
        // Creates a node the first time its name is used, which lets tests mention names in any
        // order. The size is read before the new entry is inserted, so nodes stand at x 0, 200,
        // 400 and so on.
        if (!nodes.count(name))
            nodes[name] = graph->create_node(StepNode::nodeType().type(), QString::fromStdString(name), false,
                                             QPointF(200.0 * static_cast<double>(nodes.size()), 0));
        return nodes[name];
    }
    /// `from` feeds input `port` of `to`.
    void feed(const std::string& from, const std::string& to, const char* port)
    {
        node(from)->get_output(QStringLiteral("out"))->connect_to(node(to)->get_input(QString::fromLatin1(port)));
    }
    std::vector<std::string> names(const std::vector<BaseNode*>& list) const
    {
        std::vector<std::string> result;
        for (const BaseNode* n : list)
            result.push_back(n->name().toStdString());
        return result;
    }
    nodegraph::PipeItem* pipeInto(const std::string& to, const char* port)
    {
        const auto& pipes = node(to)->get_input(QString::fromLatin1(port))->view()->connected_pipes();
        // Null when nothing is connected, so check it before use. With several pipes on the port
        // only the first is returned.
        return pipes.isEmpty() ? nullptr : pipes.first();
    }

    std::unique_ptr<nodegraph::NodeGraph> graph;
    std::map<std::string, BaseNode*> nodes;
};

// The order fits a walk with a stack: A and B go on it in port order, B comes off first, then A,
// then A's own input C. Direct predecessors keep the port order instead. A node without inputs and
// a null origin both give an empty list.
TEST_F(Glow, TraversalOrders)
{
    feed("A", "O", "p1");
    feed("B", "O", "p2");
    feed("C", "A", "p1");
    EXPECT_EQ(names(iterDirectPredecessors(node("O"))), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names(collectUpstreamNodes(node("O"))), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_TRUE(collectUpstreamNodes(node("C")).empty());
    EXPECT_TRUE(collectUpstreamNodes(nullptr).empty());
}

// C is reached through B first and therefore stands before A. Meeting it again through A must not
// add it a second time.
TEST_F(Glow, DiamondListsTheSharedNodeOnce)
{
    feed("A", "O", "p1");
    feed("B", "O", "p2");
    feed("C", "A", "p1");
    feed("C", "B", "p1");
    EXPECT_EQ(names(collectUpstreamNodes(node("O"))), (std::vector<std::string>{"B", "C", "A"}));
}

// The inputs lead from O to A to B and back to O. The walk must treat the origin as already seen,
// or it would list O as its own upstream node.
TEST_F(Glow, CyclesEndAndNeverListTheOrigin)
{
    feed("A", "O", "p1");
    feed("B", "A", "p1");
    feed("O", "B", "p1");
    EXPECT_EQ(names(collectUpstreamNodes(node("O"))), (std::vector<std::string>{"A", "B"}));
}

// Two pipes lead to the same node, so predecessors have to be made unique by node and not by pipe.
TEST_F(Glow, ANodeFeedingTwoInputsIsOnePredecessor)
{
    feed("A", "O", "p1");
    feed("A", "O", "p2");
    EXPECT_EQ(names(iterDirectPredecessors(node("O"))), std::vector<std::string>{"A"});
}

TEST_F(Glow, BackdropsNeverStartATraversal)
{
    BaseNode* frame = graph->create_node(nodegraph::BackdropNode::nodeType().type(), QStringLiteral("Frame"), false);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(isBackdrop(frame));
    EXPECT_FALSE(isBackdrop(node("O")));
    EXPECT_TRUE(collectUpstreamNodes(frame).empty());
}

TEST_F(Glow, NodeIdIsTheFrameworkIdText)
{
    EXPECT_EQ(nodeId(nullptr), std::nullopt);
    EXPECT_EQ(nodeId(node("O")), node("O")->id());
    StepNode loose;
    EXPECT_EQ(nodeId(&loose), std::nullopt) << "no id before the node joins a graph";
}

// The values fit a colour factor of 0.78 cut to whole numbers, for example 42 * 0.78 = 32.76 gives
// 32. Alpha fits 0.65 with a floor of 140: 255 gives 165, while 200 would give 130 and is raised
// to 140. A missing alpha counts as 255, but fewer than three components throw.
TEST(DimColour, SelectionColourDimmed)
{
    struct Case {
        std::vector<int> colour;
        Rgba dimmed;
    };
    for (const Case& c : {Case{{254, 207, 42, 255}, {198, 161, 32, 165}}, Case{{100, 100, 100}, {78, 78, 78, 165}},
                          Case{{200, 100, 50, 200}, {156, 78, 39, 140}}, Case{{0, 0, 0, 0}, {0, 0, 0, 140}}})
        EXPECT_EQ(dimColor(c.colour), c.dimmed);
    EXPECT_EQ(dimSelectedBorderColor(), (Rgba{198, 161, 32, 165}));
    EXPECT_THROW(dimColor({1, 2}), std::invalid_argument);
}

// A pipe is marked when it feeds a marked node from another marked one. B to A qualifies; A to O
// does not, because the origin itself stays unmarked.
TEST_F(Glow, ApplyMarksUpstreamNodesAndFeedingPipesClearResetsThem)
{
    feed("A", "O", "p1");
    feed("B", "A", "p1");
    const std::vector<BaseNode*> upstream = applyUpstreamInfluenceHighlight(node("O"));
    EXPECT_EQ(names(upstream), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(node("A")->view()->influenceHighlight());
    EXPECT_TRUE(node("B")->view()->influenceHighlight());
    EXPECT_FALSE(node("O")->view()->influenceHighlight());
    ASSERT_NE(pipeInto("A", "p1"), nullptr);
    EXPECT_TRUE(pipeInto("A", "p1")->influenceHighlight());
    EXPECT_FALSE(pipeInto("O", "p1")->influenceHighlight());

    // Selected before clearing, to show that clearing doesn't simply reset the pipe. B is one of
    // its ends, so the pipe must return to the selection look and not to the plain one.
    node("B")->view()->set_selected(true);
    clearInfluenceHighlights({node("A"), node("B"), node("O")});
    for (const char* name : {"A", "B", "O"})
        EXPECT_FALSE(node(name)->view()->influenceHighlight()) << name;
    EXPECT_FALSE(pipeInto("A", "p1")->influenceHighlight());
    EXPECT_TRUE(pipeInto("A", "p1")->highlighted()) << "the selected node's pipes show their selection look";
    clearInfluenceHighlights({});
    EXPECT_TRUE(applyUpstreamInfluenceHighlight(nullptr).empty());
}

// O feeds A, but the origin is not in the upstream list, so that pipe is left unmarked although A
// is marked. A has one pipe on each side: passing true yields both, false only one.
TEST_F(Glow, InCycleThePipeFromTheOriginIsLeftAlone)
{
    feed("A", "O", "p1");
    feed("O", "A", "p1");
    EXPECT_EQ(names(applyUpstreamInfluenceHighlight(node("O"))), std::vector<std::string>{"A"});
    EXPECT_FALSE(pipeInto("A", "p1")->influenceHighlight());
    EXPECT_EQ(iterPortPipes(node("A"), true).size(), 2u);
    EXPECT_EQ(iterPortPipes(node("A"), false).size(), 1u);
}

TEST_F(Glow, OutlineOnlyOnMarkedUnselectedItems)
{
    nodegraph::NodeItem* item = node("A")->view();
    const QRectF rect = item->boundingRect();
    auto paint = [&] {
        QImage image(rect.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Item coordinates need not start at zero, so the painter is moved until the bounding
        // rectangle's corner falls on the image origin. Otherwise the sampled pixels would miss
        // the border.
        painter.translate(-rect.topLeft());
        paintInfluenceHighlight(item, &painter);
        // Ends painting before the image is returned, since a painter must not stay active on an
        // image that is handed on.
        painter.end();
        return image;
    };
    const QImage unmarked = paint();
    EXPECT_EQ(unmarked.pixelColor(1, static_cast<int>(rect.height() / 2)).alpha(), 0);
    item->setInfluenceHighlight(true);
    const QImage marked = paint();
    // One pixel in from the left at half height, where the outline runs and rounded corners don't
    // interfere.
    const QColor edge = marked.pixelColor(1, static_cast<int>(rect.height() / 2));
    EXPECT_GT(edge.alpha(), 0);
    EXPECT_GT(edge.red(), edge.blue()) << "in the dimmed gold";
    item->set_selected(true);
    // The mark is still set at this point, so an image equal to the unmarked one proves that
    // selection alone suppresses the outline.
    EXPECT_EQ(paint(), unmarked) << "a selected node shows its own border";
    paintInfluenceHighlight(nullptr, nullptr);
}

} // namespace
