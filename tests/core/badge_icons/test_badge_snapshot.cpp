// A small canvas with every badge state and an influence highlight, drawn with all canvas
// adjustments in place. With PLEXORA_SNAPSHOT_DIR set, the picture is written there as
// badges.png for a look by eye.

#include <pybind11/embed.h>

#include <gtest/gtest.h>

#include "core/badge_icons/badge_icons.hpp"
#include "core/canvas_patches/canvas_patches.hpp"
#include "core/upstream_glow/upstream_glow.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QApplication>
#include <QDir>
#include <QImage>

namespace py = pybind11;

namespace {

using nodegraph::BaseNode;

// One class plays all five nodes of the picture. Two inputs are needed because the blending node
// is fed by two others at once.
class FilterNode : public BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        // The graph looks a node type up by the string that type() builds from these parts, so
        // registration and the create_node calls below must share this one definition.
        return {QStringLiteral("test.snapshot"), QStringLiteral("Filter"), QStringLiteral("FilterNode")};
    }
    FilterNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("image"));
        add_input(QStringLiteral("mask"));
        add_output(QStringLiteral("result"));
        add_text_input(QStringLiteral("sigma"), QStringLiteral("sigma"), QStringLiteral("1.5"));
    }
};

/// The auto-layout module is another deliverable; a stand-in lets the adjustments complete.
void provideCanvasArrange()
{
    // The script runs with this fresh dict as both globals and locals, so its names stay out of
    // the interpreter's main module.
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    // A module entered in sys.modules is found by a later import without any search for a file.
    // The entry therefore has to exist before ensureCanvasPatches runs.
    py::exec(R"(
import sys, types
module = types.ModuleType("orvane_ext_plexora.core.canvas_arrange")
module.patch_nodegraph_auto_layout = lambda: None
sys.modules[module.__name__] = module
)",
             scope, scope);
}

// Compares each channel on its own, so a pixel counts when it lies in a box around the colour.
// With tolerance 12, a red of 0x2f (47) accepts 35 to 59. Alpha is ignored.
int countNear(const QImage& image, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance && std::abs(pixel.green() - colour.green()) <= tolerance
                && std::abs(pixel.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

TEST(BadgeSnapshot, EveryBadgeStateAndAnInfluenceHighlight)
{
    provideCanvasArrange();
    ASSERT_TRUE(plexora::canvas::ensureCanvasPatches());
    nodegraph::NodeGraph graph;
    graph.register_node<FilterNode>();
    nodegraph::NodeViewer* viewer = graph.viewer();
    plexora::canvas::hardenNodeViewer(viewer);
    viewer->resize(1040, 440);
    viewer->show();

    const QString type = FilterNode::nodeType().type();
    BaseNode* load = graph.create_node(type, QStringLiteral("Load Image"), false, QPointF(-420, -160));
    BaseNode* blur = graph.create_node(type, QStringLiteral("Gaussian Blur"), false, QPointF(-420, 60));
    BaseNode* blend = graph.create_node(type, QStringLiteral("Blend"), false, QPointF(-90, -60));
    BaseNode* show = graph.create_node(type, QStringLiteral("Show Image"), false, QPointF(240, -60));
    BaseNode* other = graph.create_node(type, QStringLiteral("Unrelated"), false, QPointF(240, 140));
    // Two nodes feed the blending node and that one feeds the shown node. The fifth node stays
    // unconnected, so it must not turn up among the influences.
    load->get_output(QStringLiteral("result"))->connect_to(blend->get_input(QStringLiteral("image")));
    blur->get_output(QStringLiteral("result"))->connect_to(blend->get_input(QStringLiteral("mask")));
    blend->get_output(QStringLiteral("result"))->connect_to(show->get_input(QStringLiteral("image")));

    using namespace plexora::badges;
    // Each of the five nodes gets the blue badge, which is why the blue check at the end asks for
    // more pixels than the status checks.
    for (BaseNode* node : graph.all_nodes())
        ASSERT_NE(attachInfoVectorIcon(node->view()), nullptr);
    setStatusVectorIcon(load->view(), iconValid());
    setStatusVectorIcon(blur->view(), iconStale());
    setStatusVectorIcon(blend->view(), iconError());
    setStatusVectorIcon(show->view(), iconValid());
    setStatusVectorIcon(other->view(), iconValid());
    // A badge is set first and then hidden, so the hidden state is drawn from a node that really
    // owns a badge.
    hideStatusVectorIcon(other->view());

    // Starting from the shown node, the walk finds the blending node and, through it, the two
    // loaders of its inputs: three nodes, without the start itself.
    const std::vector<BaseNode*> upstream = plexora::glow::applyUpstreamInfluenceHighlight(show);
    ASSERT_EQ(upstream.size(), 3u);
    show->set_selected(true);
    viewer->set_zoom(0.0);
    viewer->centerOn(QPointF(30, 40));
    // Lets pending show, layout and paint events run before the window is grabbed.
    QApplication::processEvents();

    // A format without alpha gives plain opaque colours to compare.
    const QImage image = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // An unset variable and an empty one both give an empty byte array, so no file is written
    // then. The checks below read the image in memory either way.
    if (const QByteArray dir = qgetenv("PLEXORA_SNAPSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("badges.png")));

    // The badge colours and the dimmed gold of the highlight are on screen.
    EXPECT_GT(countNear(image, QColor(0x2f, 0x9e, 0x5b), 12), 40) << "valid";
    EXPECT_GT(countNear(image, QColor(0xd9, 0xa2, 0x1b), 12), 40) << "stale";
    EXPECT_GT(countNear(image, QColor(0xd6, 0x45, 0x41), 12), 40) << "error";
    EXPECT_GT(countNear(image, QColor(0x3b, 0x7d, 0xd8), 12), 150) << "information, on every node";
    // The tolerance is wider here than for the badges: 40 accepts red 158 to 238, green 121 to 201
    // and blue 0 to 72.
    EXPECT_GT(countNear(image, QColor(198, 161, 32), 40), 100) << "influence outline and pipes";
}

} // namespace
