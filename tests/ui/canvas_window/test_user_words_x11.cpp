// What the window says and offers to the keyboard, met with Qt's key and mouse events (QTest): a paste says
// what it pasted, the toolbar menus and the host's Tools entries open with Alt and their letter,
// and a dock floated by a double-click on its title opens where the user can reach all of it and
// docks again the same way.

#include "shown_window_fixture.hpp"

#include <QClipboard>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace window_test {
namespace {

QString openMenuTitle()
{
    // The cast gives null when no popup is open and also when the open popup is not a QMenu, so
    // both cases read as an empty title. A title that is returned keeps its ampersand, as in
    // "&Tools".
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu ? menu->title() : QString();
}

// An action text of "Undo\tCtrl+Z" comes back as "Undo"; a text without a tab comes back whole.
QStringList actionTexts(const QWidget* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0); // without the shortcut shown beside it
    return texts;
}

void closePopups()
{
    // Closing a submenu makes the menu below it the active popup, so one close is not enough; the
    // loop goes on until the whole stack is gone.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

using UserWordsTest = ShownWindowTest;

// One row of the paste test: `prepare` sets the clipboard, and `added` is how many nodes the paste
// must add to the graph.
struct PasteCase {
    const char* name;
    std::function<void()> prepare;
    const char* status;
    std::size_t added;
};

TEST_F(UserWordsTest, CtrlVOnTheCanvasSaysWhatItPasted)
{
    nodegraph::BaseNode* node = addNode("basic.print.Print", QPointF(0, 0));
    pump(50);
    QClipboard* clipboard = QGuiApplication::clipboard();
    const PasteCase cases[] = {
        {"an empty clipboard", [&] { clipboard->clear(); }, "Nothing to paste", 0},
        {"text that is no nodes", [&] { clipboard->setText(QStringLiteral("hello")); }, "Nothing to paste", 0},
        {"a node copied with Ctrl+C",
         [&] {
             // The click on the title selects the node, so that Ctrl+C has something to copy.
             QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, titleOf(node));
             press(Qt::Key_C, Qt::ControlModifier);
         },
         "Nodes pasted from clipboard", 1},
    };
    for (const PasteCase& row : cases) {
        SCOPED_TRACE(row.name);
        focusCanvas();
        row.prepare();
        // Counted after `prepare` and just before the paste, so the difference comes from Ctrl+V
        // alone: one node before the last row's paste, two after it.
        const std::size_t before = graph->all_nodes().size();
        press(Qt::Key_V, Qt::ControlModifier);
        pump(20);
        EXPECT_EQ(status(), QString::fromLatin1(row.status));
        EXPECT_EQ(graph->all_nodes().size(), before + row.added);
    }
}

struct ToolbarMnemonicCase {
    Qt::Key key;
    const char* entry; ///< an entry the opened menu shows
};

TEST_F(UserWordsTest, AltAndTheUnderlinedLetterOpensEachToolbarMenu)
{
    const ToolbarMnemonicCase cases[] = {{Qt::Key_G, "Save As..."}, {Qt::Key_E, "Undo"}};
    for (const ToolbarMnemonicCase& row : cases) {
        SCOPED_TRACE(row.entry);
        focusCanvas();
        QStringList shown;
        // Queued before the key is pressed, because a menu may run an event loop of its own and
        // hold press() until it closes. The timer then fires inside that loop, reads the entries
        // and closes the menu, which lets the test go on.
        QTimer::singleShot(0, [&] {
            waitFor([] { return QApplication::activePopupWidget() != nullptr; });
            if (QWidget* popup = QApplication::activePopupWidget())
                shown = actionTexts(popup);
            closePopups();
        });
        press(row.key, Qt::AltModifier);
        // A filled list is the proof that a menu opened. The wait also keeps `shown`, which the
        // timer's lambda holds by reference, alive while the lambda fills it.
        ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }, 3000)) << "no menu opened";
        // The list is searched for a whole entry, not for part of one: "Save As" would not match
        // "Save As...".
        EXPECT_TRUE(shown.contains(QString::fromLatin1(row.entry))) << shown.join(", ").toStdString();
        pump(20);
    }
}

TEST_F(UserWordsTest, ADockFloatedByItsTitleOpensWithinTheScreen)
{
    // On a screen of 768 rows bottom() is 767, so a window 600 high is moved to y = 767 - 300 =
    // 467 and its lower half hangs below the edge. A dock floated at its old place could then end
    // up out of reach.
    const QRect room = window->screen()->availableGeometry();
    // The window moved down, its lower part below the screen's edge, as users leave windows.
    window->move(room.left() + 100, room.bottom() - window->height() / 2);
    pump(50);
    for (QDockWidget* dock : {window->propertiesDock(), window->explorerDock()}) {
        SCOPED_TRACE(dock->windowTitle().toStdString());
        dock->show();
        // The dock has to start docked: the same double-click on a floating dock would dock it
        // instead.
        ASSERT_TRUE(waitFor([&] { return dock->isVisible() && !dock->isFloating(); }));
        // In the dock's own coordinates, 8 pixels below its top edge and so on the title. The
        // point stays right after the dock has floated to another place.
        const QPoint title(dock->width() / 2, 8);
        QTest::mouseDClick(dock, Qt::LeftButton, {}, title);
        ASSERT_TRUE(waitFor([&] { return dock->isFloating() && dock->isVisible(); }));
        // The release ends the gesture before the geometry is measured and before the next
        // double-click begins.
        QTest::mouseRelease(dock, Qt::LeftButton, {}, title);
        pump(50);
        // frameGeometry() includes the frame the window manager draws, so the title bar has to be
        // on the screen as well as the content.
        EXPECT_TRUE(room.contains(dock->frameGeometry()))
            << "dock " << dock->frameGeometry().top() << ".." << dock->frameGeometry().bottom() << " on a screen "
            << room.top() << ".." << room.bottom();

        // A second double-click on its title docks it again.
        QTest::mouseDClick(dock, Qt::LeftButton, {}, title);
        ASSERT_TRUE(waitFor([&] { return !dock->isFloating(); }));
        QTest::mouseRelease(dock, Qt::LeftButton, {}, title);
        pump(20);
        EXPECT_NE(window->dockWidgetArea(dock), Qt::NoDockWidgetArea);
    }
}

class HostToolsTest : public ShownWindowTest {
protected:
    HostToolsTest()
        : ShownWindowTest(true)
    {
    }
};

TEST_F(HostToolsTest, EachToolsEntryOpensWithAltTAndItsLetter)
{
    host->show();
    host->activateWindow();
    // Until the host is the active window it may have no focus widget, and the Alt shortcut might
    // not reach its menu.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    auto* tabs = host->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    const std::pair<Qt::Key, const char*> cases[] = {
        {Qt::Key_W, "Workspace"}, {Qt::Key_S, "Scribepad"}, {Qt::Key_L, "Log"},
        {Qt::Key_H, "History"},   {Qt::Key_K, "Kernelboard"},
    };
    for (const auto& [letter, tool] : cases) {
        SCOPED_TRACE(tool);
        // Starts on a different tab, so the last check cannot pass by accident. If tab 0 is "Log",
        // the "Log" row starts from tab 1 and the other rows start from tab 0.
        tabs->setCurrentIndex(tabs->tabText(0) == QLatin1String(tool) ? 1 : 0);
        QString opened;
        // The watcher is queued first here too, since the menu may block the key press below. The
        // title is read before the letter is sent, because the letter closes the menu.
        QTimer::singleShot(0, [&] {
            waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
            opened = openMenuTitle();
            if (QWidget* popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, letter);
        });
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host.get(), Qt::Key_T,
                        Qt::AltModifier);
        // Both halves are needed: the title shows that the menu opened, and the missing popup
        // shows that the letter was taken. A letter no entry answers to would leave the menu open
        // and run into the 3 seconds.
        ASSERT_TRUE(waitFor([&] { return !opened.isEmpty() && !QApplication::activePopupWidget(); }, 3000));
        EXPECT_EQ(opened, QStringLiteral("&Tools"));
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QString::fromLatin1(tool));
        closePopups();
    }
}

} // namespace
} // namespace window_test
