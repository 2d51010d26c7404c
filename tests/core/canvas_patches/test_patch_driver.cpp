// The patch driver on a fresh process: nothing is adjusted before the first call; a failing patch
// stops the run with one warning and keeps what came before; later calls resume at the failed
// patch; an interrupt is no failure and reaches the caller; success is reported once and never
// repeats work; no adjustment is ever stacked twice.

#include "canvas_fixture.hpp"

#include "core/canvas_patches/canvas_patches.hpp"

#include "nodegraph/node_model.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace canvastest {
namespace {

using plexora::canvas::ensureCanvasPatches;

TEST(PatchDriver, AppliesOnceResumesAfterFailuresAndNeverStacks)
{
    // Loading the library changed nothing.
    EXPECT_TRUE(nodegraph::NodeLineEdit::hooks().build.isDefault());
    EXPECT_TRUE(nodegraph::NodeModel::hooks().init.isDefault());
    EXPECT_TRUE(nodegraph::NodeItem::hooks().drawNodeHorizontal.isDefault());

    // Count how often the framework's own behaviour runs below the adjustments.
    int modelInits = 0;
    int horizontalDraws = 0;
    auto modelInit = nodegraph::NodeModel::hooks().init.current();
    nodegraph::NodeModel::hooks().init.replace([&](nodegraph::NodeModel& model) {
        ++modelInits;
        modelInit(model);
    });
    auto draw = nodegraph::NodeItem::hooks().drawNodeHorizontal.current();
    nodegraph::NodeItem::hooks().drawNodeHorizontal.replace([&](nodegraph::NodeItem& item) {
        ++horizontalDraws;
        draw(item);
    });
    // The viewer's handlers below the input and resize adjustments.
    auto& viewerHooks = nodegraph::NodeViewer::hooks();
    int keyPresses = 0;
    int moves = 0;
    int resizes = 0;
    viewerHooks.keyPressEvent.replace(
        [&, builtin = viewerHooks.keyPressEvent.current()](nodegraph::NodeViewer& viewer, QKeyEvent* event) {
            ++keyPresses;
            builtin(viewer, event);
        });
    viewerHooks.mouseMoveEvent.replace(
        [&, builtin = viewerHooks.mouseMoveEvent.current()](nodegraph::NodeViewer& viewer, QMouseEvent* event) {
            ++moves;
            builtin(viewer, event);
        });
    viewerHooks.resizeEvent.replace(
        [&, builtin = viewerHooks.resizeEvent.current()](nodegraph::NodeViewer& viewer, QResizeEvent* event) {
            ++resizes;
            builtin(viewer, event);
        });

    LogCapture log;
    provideCanvasArrange(false);
    plexora::canvas::testing::failPatchOnce(5);
    EXPECT_FALSE(ensureCanvasPatches());
    ASSERT_EQ(log.messages("WARNING").size(), 1u);
    EXPECT_EQ(log.messages("WARNING")[0].rfind("Failed to apply NodeGraphQt compatibility patches: ", 0), 0u);
    EXPECT_TRUE(nodegraph::NodeLineEdit::hooks().build.hasMark("_plx_style_patched")) << "patch 4 done";
    EXPECT_FALSE(nodegraph::NodeTextEdit::hooks().build.hasMark("_plx_compat")) << "patch 5 failed";
    EXPECT_TRUE(nodegraph::BaseNode::hooks().addTextInput.isDefault()) << "patch 6 not attempted";

    // The layout module is missing: the run now stops at the auto-layout.
    log.clear();
    EXPECT_FALSE(ensureCanvasPatches());
    ASSERT_EQ(log.messages("WARNING").size(), 1u);
    EXPECT_NE(log.messages("WARNING")[0].find("canvas_arrange"), std::string::npos);
    EXPECT_TRUE(nodegraph::NodeTextEdit::hooks().build.hasMark("_plx_compat"));
    EXPECT_TRUE(nodegraph::NodeViewer::hooks().useOpenGL.hasMark("_plx_resize_gl_patched")) << "patch 13 done";
    EXPECT_FALSE(nodegraph::NodeModel::hooks().setProperty.hasMark("_plx_unknown_prop_patched"));

    log.clear();
    EXPECT_FALSE(ensureCanvasPatches()) << "retried while the cause persists";
    EXPECT_EQ(log.messages("WARNING").size(), 1u);

    // An interrupt (Ctrl+C in the console) while the layout module loads is no failed patch: it
    // reaches the caller, and the next call carries on.
    {
        pybind11::gil_scoped_acquire gil;
        pybind11::exec(R"(
import sys, types
module = types.ModuleType("orvane_ext_plexora.core.canvas_arrange")
def patch_nodegraph_auto_layout():
    raise KeyboardInterrupt
module.patch_nodegraph_auto_layout = patch_nodegraph_auto_layout
sys.modules[module.__name__] = module
)");
    }
    log.clear();
    try {
        ensureCanvasPatches();
        ADD_FAILURE() << "the interrupt was swallowed";
    } catch (pybind11::error_already_set& error) {
        pybind11::gil_scoped_acquire gil;
        EXPECT_TRUE(error.matches(PyExc_KeyboardInterrupt));
    }
    EXPECT_TRUE(log.messages("WARNING").empty());

    provideCanvasArrange(true);
    log.clear();
    EXPECT_TRUE(ensureCanvasPatches());
    EXPECT_EQ(canvasArrangeCalls(), 1);
    EXPECT_TRUE(nodegraph::NodeModel::hooks().setProperty.hasMark("_plx_unknown_prop_patched"));
    EXPECT_TRUE(nodegraph::NodeItem::hooks().paint.hasMark("_plx_influence_paint_patched"));
    EXPECT_EQ(log.messages("DEBUG"), std::vector<std::string>{"NodeGraphQt compatibility patches applied"});

    log.clear();
    EXPECT_TRUE(ensureCanvasPatches());
    EXPECT_TRUE(log.records().empty()) << "a call after success logs nothing";
    EXPECT_EQ(canvasArrangeCalls(), 1) << "and runs no patch";

    // One wrapper each: the framework's behaviour runs once per call.
    nodegraph::NodeModel model;
    EXPECT_EQ(modelInits, 1);
    EXPECT_EQ(model.text_color(), (nodegraph::Rgba{255, 255, 255, 250}));
    nodegraph::NodeItem item;
    horizontalDraws = 0;
    item.draw_node();
    EXPECT_EQ(horizontalDraws, 1);

    nodegraph::NodeViewer viewer;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &key);
    EXPECT_EQ(keyPresses, 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewer.viewport(), &move);
    EXPECT_EQ(moves, 0) << "the adjusted move replaces the framework's completely";
    resizes = 0;
    viewer.resize(320, 240);
    QResizeEvent resize(QSize(320, 240), QSize(100, 100));
    QApplication::sendEvent(viewer.viewport(), &resize);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(viewer.lastSize(), QSize(320, 240));
}

} // namespace
} // namespace canvastest
