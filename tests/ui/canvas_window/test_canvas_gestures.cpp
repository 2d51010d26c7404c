// What the canvas does with a user's mouse and keys around its menus and docks: a double-click on
// a node's title opens the Properties dock and never moves the node; while the canvas menu is open,
// its mnemonics win over the canvas's single-key shortcuts.

#include "window_fixture.hpp"

#include "tests/support/prompt_recorder.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

namespace window_test {
namespace {

class CanvasGestureTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = makeWindow();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        viewer = window->graph()->viewer();
    }
    void TearDown() override
    {
        window.reset();
        WindowTest::TearDown();
    }
    QPoint onViewport(QPointF scenePos) const { return viewer->mapFromScene(scenePos); }

    plexora::testing::PromptRecorder prompts;
    plexora::prompts::ScopedHandler promptScope{prompts};
    std::unique_ptr<Plexora> window;
    nodegraph::NodeViewer* viewer = nullptr;
};

TEST_F(CanvasGestureTest, ADoubleClickOnATitleOpensThePropertiesAndLeavesTheNodeWhereItWas)
{
    nodegraph::BaseNode* node =
        window->graph()->create_node(QStringLiteral("basic.print.Print"), {}, false, QPointF(0, 0));
    window->propertiesDock()->hide();
    pump(50);
    const QPointF before = node->view()->pos();
    const int undoSteps = window->graph()->undo_stack()->count();
    const QRectF frame = node->view()->sceneBoundingRect();
    const QPoint title = onViewport(QPointF(frame.center().x(), frame.top() + 8));

    // QTest's double-click ends with the second press; a user's button then comes up.
    QTest::mouseDClick(viewer->viewport(), Qt::LeftButton, {}, title);
    pump(100);
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, title);
    pump(100);

    EXPECT_TRUE(window->propertiesDock()->isVisible());
    EXPECT_EQ(node->view()->pos(), before);
    EXPECT_EQ(window->graph()->undo_stack()->count(), undoSteps);
    // The node still follows a real drag afterwards.
    const QPoint start = onViewport(QPointF(frame.center().x(), node->view()->sceneBoundingRect().top() + 8));
    QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(viewer->viewport(), start + QPoint(20, 0));
    QTest::mouseMove(viewer->viewport(), start + QPoint(40, 0));
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, start + QPoint(40, 0));
    pump();
    EXPECT_GT(node->view()->pos().x(), before.x() + 20 / std::max(viewer->transform().m11(), 1.0));
}

// Right-click on the empty canvas, then a key while the menu is open: the menu's answer.
struct MenuKeyCase {
    const char* name;
    Qt::Key key;
    const char* submenu; ///< the submenu the key opens, by its title
};

TEST_F(CanvasGestureTest, WhileTheCanvasMenuIsOpenItsMnemonicsWinOverTheCanvasKeys)
{
    window->graph()->create_node(QStringLiteral("basic.print.Print"), {}, true, QPointF(0, 0));
    window->graph()->create_node(QStringLiteral("basic.print.Print"), {}, false, QPointF(400, 300));
    pump(50);
    const MenuKeyCase cases[] = {
        {"F opens File, no fit to the selection", Qt::Key_F, "&File"},
        {"L opens Layout, no layout upstream", Qt::Key_L, "&Layout"},
        {"H, no mnemonic here, does not reset the zoom", Qt::Key_H, nullptr},
    };
    for (const MenuKeyCase& row : cases) {
        SCOPED_TRACE(row.name);
        const QString marker = QStringLiteral("before the key");
        window->statusBar()->showMessage(marker);
        const QTransform view = viewer->transform();
        const QPointF where = window->graph()->all_nodes()[1]->view()->pos();
        QString opened;
        bool menuShown = false;
        QTimer::singleShot(100, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            menuShown = menu != nullptr;
            if (!menu)
                return;
            QTest::keyClick(menu, row.key);
            QTest::qWait(100);
            if (auto* now = qobject_cast<QMenu*>(QApplication::activePopupWidget()); now && now != menu)
                opened = now->title();
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        QTest::mouseClick(viewer->viewport(), Qt::RightButton, {}, QPoint(20, 20));
        pump(150);
        ASSERT_TRUE(menuShown);
        EXPECT_EQ(opened, row.submenu ? QString::fromLatin1(row.submenu) : QString());
        EXPECT_EQ(window->statusBar()->currentMessage(), marker) << "a canvas shortcut ran";
        EXPECT_EQ(viewer->transform(), view);
        EXPECT_EQ(window->graph()->all_nodes()[1]->view()->pos(), where);
    }
    // With the menu closed, the same keys are the canvas's again.
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_F);
    pump();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("View fitted to selection"));
}

} // namespace
} // namespace window_test
