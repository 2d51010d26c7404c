// What the window tells the user as it goes: the status bar, the modifier hint over the canvas,
// and nodes kept in place of types that are not available.

#include "window_fixture.hpp"

#include "ui/canvas_window/placeholder_notes.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/canvas_patches/canvas_patches.hpp"
#include "hotkeys/shortcut_actions/editing_commands.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QApplication>
#include <QFile>
#include <QGraphicsSvgItem>
#include <QGraphicsTextItem>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

namespace window_test {
namespace {

// Checks the exact wording a user reads: status bar messages, the modifier hint, placeholder
// reasons and their badge tooltips. The fixture builds a new window for each test once the canvas
// patches are in, and the tests reach the canvas through the `graph` taken from it. Status and
// hint tests run a command or send keys to the viewer, then read the result; the placeholder test
// writes a session file and loads it. The last test needs no window: it passes a small table of
// package entries straight to `notePlaceholder`.
class StatusTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // As importing the window module does in the host.
        ASSERT_TRUE(plexora::canvas::ensureCanvasPatches());
        window = makeWindow();
        graph = window->graph();
    }
    // The window is destroyed before the base fixture is torn down. `graph` was taken from that
    // window, so nothing may use it after the reset.
    void TearDown() override
    {
        window.reset();
        WindowTest::TearDown();
    }
    QString status() const { return window->statusBar()->currentMessage(); }

    // Node rows of the explorer: the rows that place a node.
    int explorerNodeRows() const
    {
        int rows = 0;
        // Rows still to visit. Only the total matters, so the order in which the tree is walked
        // does not.
        std::vector<QTreeWidgetItem*> pending;
        for (int i = 0; i < window->nodesTree()->topLevelItemCount(); ++i)
            pending.push_back(window->nodesTree()->topLevelItem(i));
        while (!pending.empty()) {
            QTreeWidgetItem* item = pending.back();
            pending.pop_back();
            // A row with no text under `Qt::UserRole` only groups others: it is not counted, but
            // its children are still visited.
            if (!item->data(0, Qt::UserRole).toString().isEmpty())
                ++rows;
            for (int i = 0; i < item->childCount(); ++i)
                pending.push_back(item->child(i));
        }
        return rows;
    }

    std::unique_ptr<Plexora> window;
    nodegraph::NodeGraph* graph = nullptr;
};

TEST_F(StatusTest, TheStatusBarCountsTheNodeListAndFallsBackToItAfterATimedMessage)
{
    // The node list holds classes the explorer keeps hidden (the end node of an If-Else pair):
    // the count is the list's, not the explorer's.
    const std::size_t listed = window->nodeList().size();
    // With equal counts, the check below would pass whichever of the two the status bar used.
    ASSERT_NE(static_cast<std::size_t>(explorerNodeRows()), listed) << "a class the explorer keeps hidden";
    const QString ready = QStringLiteral("\u2713 Ready - %1 nodes available").arg(listed);
    EXPECT_EQ(window->steadyStatus(), ready);

    // A command's message is shown for a while; then the bar says what holds, not nothing.
    {
        py::gil_scoped_release released; // as a menu command runs
        plexora::hotkeys::fit_to_selection(*graph);
    }
    // Read before the event loop runs again, so the timed message cannot have expired yet.
    EXPECT_EQ(status(), QStringLiteral("View fitted to selection")) << "on an empty canvas";
    // `currentMessage()` is empty once a timed message expires, so this passes only if the steady
    // text is put back as a message.
    EXPECT_TRUE(waitFor([&] { return status() == ready; })) << status().toStdString();
}

TEST_F(StatusTest, FittingSaysItFittedTheSelectionWhateverIsSelected)
{
    nodegraph::BaseNode* a = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(0, 0));
    graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(600, 0));
    window->show();
    // Qt matches a window's shortcuts only while that window is active, so it is activated, and
    // the viewer focused, before any key is sent.
    QApplication::setActiveWindow(window.get());
    nodegraph::NodeViewer* viewer = graph->viewer();
    viewer->setFocus();
    pump();
    for (const bool selected : {false, true}) {
        graph->clear_selection();
        a->set_selected(selected);
        // Without this, the second round could pass on the message left by the first.
        window->statusBar()->clearMessage();
        QTest::keyClick(viewer, Qt::Key_F); // the canvas's fit key
        EXPECT_EQ(status(), QStringLiteral("View fitted to selection")) << (selected ? "one selected" : "none selected");
    }
}

TEST_F(StatusTest, AModifierHintShowsOnlyWhileItsKeyIsHeld)
{
    window->show();
    QApplication::setActiveWindow(window.get());
    nodegraph::NodeViewer* viewer = graph->viewer();
    viewer->setFocus();
    pump();
    // One text item serves all three modifiers, so the pointer is taken once and its text read
    // again for each key.
    QGraphicsTextItem* hint = viewer->cursorText();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        QString shown;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Shift, Qt::ShiftModifier, QStringLiteral("SHIFT:")},
        {Qt::Key_Control, Qt::ControlModifier, QStringLiteral("CTRL:")},
        {Qt::Key_Alt, Qt::AltModifier, QStringLiteral("ALT + LMB:")},
    };
    for (const Case& c : cases) {
        // As X11 reports a modifier key: its press without it held, its release with it held.
        QTest::keyPress(viewer, c.key);
        EXPECT_TRUE(hint->isVisible()) << c.shown.toStdString();
        EXPECT_TRUE(hint->toPlainText().contains(c.shown)) << hint->toPlainText().toStdString();
        QTest::keyRelease(viewer, c.key, c.modifier);
        // Also leaves the hint hidden for the next case, whose visibility check would otherwise
        // prove nothing.
        EXPECT_FALSE(hint->isVisible()) << c.shown.toStdString() << " after release";
    }

    // Held while another window takes the focus: the hint goes with it.
    QTest::keyPress(viewer, Qt::Key_Shift);
    // No release is sent after this press, so only the loss of focus can hide the hint.
    ASSERT_TRUE(hint->isVisible());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    pump();
    EXPECT_FALSE(hint->isVisible());
    // The release would go to the other window, so the viewer has to drop its own record of the
    // held key too; otherwise it would still take Shift as down on return.
    EXPECT_FALSE(viewer->SHIFT_state);
}

TEST_F(StatusTest, APlaceholderSaysWhichFunctionOfWhichPackageIsMissingAndWhatToDo)
{
    const QString path = home->filePath(QStringLiteral("missing.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"graph": {}, "nodes": {
        "0x1": {"type_": "cv2.functions.imread.cv2_functions_imreadNode", "name": "imread", "pos": [0, 0]},
        "0x2": {"type_": "cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode", "name": "GaussianBlur",
                "pos": [400, 0]},
        "0x3": {"type_": "custom.nodes.mine.MineNode", "name": "mine", "pos": [800, 0]}},
        "connections": []})");
    // Closing flushes the text to disk before `load_session` reads the same path.
    file.close();
    graph->load_session(path);
    ASSERT_EQ(graph->placeholder_nodes().size(), 3u);

    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("0x1"),
         QStringLiteral("cv2.imread: package cv2 is not enabled; enable it in Manage Packages, then Reload")},
        {QStringLiteral("0x2"),
         QStringLiteral("cv2.GaussianBlur: package cv2 is not enabled; enable it in Manage Packages, then Reload")},
        {QStringLiteral("0x3"), QStringLiteral("mine: no custom node file defines it; add it to the custom nodes "
                                               "folder, then Reload")},
    };
    // The ids written in the file are kept on loading, so each node can be found by its key there.
    for (const auto& [id, reason] : expected) {
        auto* node = dynamic_cast<nodegraph::PlaceholderNode*>(graph->get_node_by_id(id));
        ASSERT_NE(node, nullptr) << id.toStdString();
        EXPECT_EQ(node->reason(), reason);
        QGraphicsSvgItem* badge = plexora::badges::getStatusVectorIcon(node->view());
        ASSERT_NE(badge, nullptr) << id.toStdString();
        EXPECT_EQ(badge->toolTip(), reason);
    }
    // Labels follow the order of the nodes in the file, while a shared cause is given once: the
    // two cv2 nodes yield a single "package cv2 is not enabled".
    const QString missing = QStringLiteral("3 nodes of 3 types not available: cv2.imread, cv2.GaussianBlur, mine "
                                           "(package cv2 is not enabled; no custom node file defines it)");
    EXPECT_EQ(nodegraph::describeMissingTypes(graph->placeholder_nodes()), missing);
    // Only the end is compared, because the text before it is not this test's concern.
    EXPECT_TRUE(window->steadyStatus().endsWith(QStringLiteral(" | ") + missing)) << window->steadyStatus().toStdString();
}

TEST(PlaceholderNotes, NameTheFunctionByItsPackageAndTheCauseByTheSettings)
{
    // Each entry pairs the name shown to the user with the dotted prefix its types start with; the
    // flag tells whether the package is enabled.
    const std::vector<plexora::ui::PackageEntry> entries = {
        {QStringLiteral("cv2"), QStringLiteral("cv2.functions"), true},
        {QStringLiteral("PIL.Image"), QStringLiteral("pil.image"), false},
    };
    struct Case {
        QString type;
        bool loading;
        QString label, why;
    };
    // The matching prefix is swapped for the shown name and the last part dropped:
    // "pil.image.open.pil_image_openNode" becomes "PIL.Image" plus "open". The two imread rows
    // differ only in `loading`, which changes the cause and not the label. A type that matches no
    // entry keeps its full text as label and gets no cause.
    const std::vector<Case> cases = {
        {"pil.image.open.pil_image_openNode", false, "PIL.Image.open", "package PIL.Image is not enabled"},
        {"cv2.functions.imread.cv2_functions_imreadNode", false, "cv2.imread", "package cv2 offers no imread"},
        {"cv2.functions.imread.cv2_functions_imreadNode", true, "cv2.imread", "package cv2 is still loading"},
        // Only a whole dotted part is a prefix.
        {"cv2.functionsx.blur.Node", false, "cv2.functionsx.blur.Node", ""},
        {"plain", false, "plain", ""},
    };
    for (const Case& c : cases) {
        const plexora::ui::PlaceholderNote note = plexora::ui::notePlaceholder(c.type, entries, c.loading);
        EXPECT_EQ(note.label, c.label) << c.type.toStdString();
        EXPECT_EQ(note.why, c.why) << c.type.toStdString();
        // A remedy comes exactly when there is a cause, so a type of unknown origin gets no
        // advice.
        EXPECT_EQ(note.remedy.isEmpty(), c.why.isEmpty()) << c.type.toStdString();
    }
}

} // namespace
} // namespace window_test
