// The window's buttons, menus and dialogs used as a user uses them: Qt's mouse events (QTest), delivered
// without the GIL as the host program delivers them (the test main sees to that), each dialog
// closed again. Nothing may crash, and no Python thread may stop while a dialog is open.

#include "window_fixture.hpp"

#include "core/stdblocks/button_row.hpp"
#include "core/stdblocks/for_loop_nodes.hpp"
#include "tests/support/prompt_recorder.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <set>

namespace window_test {
namespace {

using plexora::prompts::ScopedHandler;
using plexora::testing::PromptRecorder;

// Closes whatever modal dialog or popup menu opens while it lives, and records what it closed
// (a dialog's window title, "menu" for a menu). `whileOpen` runs once for each, before it closes.
class Closer {
public:
    std::function<void()> whileOpen;
    QStringList closed;

    Closer()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { closeOpen(); });
        m_timer.start();
    }

private:
    void closeOpen()
    {
        // A progress dialog is modal while work runs and closes itself.
        if (qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
            return;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (whileOpen)
                whileOpen();
            closed << (qobject_cast<QMenu*>(popup) ? QStringLiteral("menu") : popup->windowTitle());
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            if (whileOpen)
                whileOpen();
            closed << modal->windowTitle();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

    QTimer m_timer;
};

class CallbackLockTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = makeWindow();
        window->show();
        pump();
    }
    void TearDown() override
    {
        window.reset();
        pump();
        WindowTest::TearDown();
    }

    /// A button's text, or the tooltip of an icon-only button (empty when it has neither).
    static QString labelOf(const QAbstractButton* button)
    {
        // As shown: the mnemonic's mark is an underline.
        return button->text().isEmpty() ? button->toolTip() : QString(button->text()).remove(u'&');
    }

    QAbstractButton* button(const QString& label) const
    {
        for (QAbstractButton* candidate : window->findChildren<QAbstractButton*>())
            if (candidate->isVisible() && !candidate->objectName().startsWith(QLatin1String("qt_"))
                && labelOf(candidate) == label)
                return candidate;
        return nullptr;
    }

    // The window's own visible buttons (the dock title bars' float and close buttons are Qt's).
    std::set<QString> visibleButtonLabels() const
    {
        std::set<QString> labels;
        for (QAbstractButton* candidate : window->findChildren<QAbstractButton*>())
            if (candidate->isVisible() && !candidate->objectName().startsWith(QLatin1String("qt_")))
                labels.insert(labelOf(candidate));
        return labels;
    }

    static void click(QWidget* target, Qt::MouseButton which = Qt::LeftButton, QPoint at = {})
    {
        QTest::mouseClick(target, which, Qt::NoModifier, at.isNull() ? target->rect().center() : at);
    }

    /// Top-level windows other than the editor that are open now, by title.
    QStringList otherWindows() const
    {
        QStringList titles;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window.get() && top->isVisible() && !qobject_cast<QMenu*>(top))
                titles << top->windowTitle();
        return titles;
    }

    std::unique_ptr<Plexora> window;
};

// What a click on each button of the window and the explorer opens. Every visible button must
// have a row, so that a button added later is clicked too.
struct ButtonCase {
    QString label;      ///< the text, or the tooltip of an icon-only button
    QString closed;     ///< the modal dialog ("menu" for a menu) the click opened, or empty
    QString prompted;   ///< the title of the box asked through the prompt seam, or empty
    QString opened;     ///< the title of a window the click opened beside the editor, or empty
};

const std::vector<ButtonCase>& buttonCases()
{
    static const std::vector<ButtonCase> cases{
        {"Graph", "menu", {}, {}},
        {"Edit", "menu", {}, {}},
        {"Show Code", {}, {}, {}},
        {"Refresh Code", {}, {}, {}},
        {"Run Code", {}, "Run Code", {}},
        {"Open in Scribepad", {}, "Open in Scribepad", {}},
        {"Create Node", {}, {}, "Create Custom Node"},
        {"Reload", {}, "Reload Complete", {}},
        {"Manage Packages", "Manage Auto-Wrapper Packages", {}, {}},
        {"Copy generated code (Ctrl+C)", {}, {}, {}}, // shown with the code
        {"Hide Code", {}, {}, {}},
        {"", {}, {}, {}},                             // the explorer's refresh (an icon only)
    };
    return cases;
}

TEST_F(CallbackLockTest, EveryButtonOfTheWindowAndTheExplorerTakesARealClick)
{
    std::set<QString> clicked;
    for (const ButtonCase& row : buttonCases()) {
        SCOPED_TRACE(row.label.toStdString());
        QAbstractButton* target = button(row.label);
        ASSERT_NE(target, nullptr) << "no visible button " << row.label.toStdString();
        PromptRecorder recorder;
        const ScopedHandler scoped(recorder);
        Closer closer;
        const std::size_t errorsBefore = logs("ERROR").size();
        click(target);
        pump(50);
        EXPECT_EQ(closer.closed, row.closed.isEmpty() ? QStringList() : QStringList{row.closed});
        EXPECT_EQ(recorder.titles(), row.prompted.isEmpty() ? QStringList() : QStringList{row.prompted});
        const QStringList opened = otherWindows();
        EXPECT_EQ(opened, row.opened.isEmpty() ? QStringList() : QStringList{row.opened});
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window.get() && top->isVisible())
                top->close();
        pump(20);
        EXPECT_EQ(logs("ERROR").size(), errorsBefore) << (logs("ERROR").empty() ? "" : logs("ERROR").back());
        clicked.insert(row.label);
    }
    for (const QString& label : visibleButtonLabels())
        EXPECT_TRUE(clicked.count(label)) << "a button without a case: " << label.toStdString();
}

// The package manager's own buttons, clicked while it is open (Save aside: it writes the shipped
// settings); the Add Package wizard it opens is closed again.
TEST_F(CallbackLockTest, EveryButtonOfThePackageManagerTakesARealClick)
{
    PromptRecorder recorder;
    const ScopedHandler scoped(recorder);
    Closer closer;
    QStringList clicked;
    QStringList closedInside;
    const std::size_t errorsBefore = logs("ERROR").size();
    closer.whileOpen = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* tabs = dialog ? dialog->findChild<QTabWidget*>() : nullptr;
        if (!tabs)
            return;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            for (QAbstractButton* target : dialog->findChildren<QAbstractButton*>()) {
                if (!target->isVisible() || qobject_cast<QTabBar*>(target->parentWidget())
                    || target->text() == QLatin1String("Save") || target->text() == QLatin1String("Cancel"))
                    continue;
                Closer inside;
                click(target);
                clicked << target->text();
                closedInside << inside.closed;
            }
        }
    };
    click(button("Manage Packages"));
    pump(50);
    EXPECT_EQ(closer.closed, QStringList{"Manage Auto-Wrapper Packages"});
    for (const char* label : {"Enable All", "Disable All", "Add Package", "\u2139", "Format JSON", "Validate JSON"})
        EXPECT_TRUE(clicked.contains(QString::fromUtf8(label))) << label << " not clicked: " << clicked.join(", ").toStdString();
    EXPECT_EQ(closedInside, QStringList{"Add Auto-Wrapper Package"});
    EXPECT_EQ(logs("ERROR").size(), errorsBefore) << (logs("ERROR").empty() ? "" : logs("ERROR").back());
}

TEST_F(CallbackLockTest, ImportingASessionThroughTheCanvasMenuWhileACollectorHoldsItems)
{
    nodegraph::NodeGraph& graph = *window->graph();
    graph.create_node("basic.variable.VAR");
    const QString saved = QDir(home->path()).filePath("imported.json");
    graph.save_session(saved);
    auto* collector = dynamic_cast<plexora::stdblocks::ForLoopCollector*>(
        graph.create_node("basic.forloopcollector.ForLoopCollector"));
    ASSERT_NE(collector, nullptr);
    for (int item : {1, 2})
        collector->appendItem(py::int_(item));
    const std::size_t before = graph.all_nodes().size();

    PromptRecorder recorder;
    recorder.paths.push_back(saved);
    const ScopedHandler scoped(recorder);
    QWidget* canvas = graph.viewer()->viewport();
    click(canvas, Qt::RightButton);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
        << "the canvas menu did not open";
    QMenu* fileMenu = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu() && action->text().remove('&') == QLatin1String("File"))
            fileMenu = action->menu();
    ASSERT_NE(fileMenu, nullptr);
    click(menu, Qt::LeftButton, menu->actionGeometry(fileMenu->menuAction()).center());
    // A clicked submenu entry opens its menu after Qt's popup delay (a timer): wait for the menu,
    // not for a fixed time that a loaded machine overruns.
    ASSERT_TRUE(waitFor([&] { return fileMenu->isVisible(); })) << "the File menu did not open";
    QAction* import = nullptr;
    for (QAction* action : fileMenu->actions())
        if (action->text() == QLatin1String("Import Session..."))
            import = action;
    ASSERT_NE(import, nullptr);
    click(fileMenu, Qt::LeftButton, fileMenu->actionGeometry(import).center());
    pump(20);

    ASSERT_EQ(recorder.fileRequests.size(), 1u);
    EXPECT_EQ(graph.all_nodes().size(), before + 1) << "the imported node joins the canvas";
    EXPECT_EQ(py::len(collector->collection()), 2u);
    EXPECT_EQ(collector->get_property("display").get<std::string>(), "2 items: [1, 2]");
}

// A dialog runs a nested event loop: a Python thread keeps running while it is open.
TEST_F(CallbackLockTest, APythonThreadKeepsRunningWhileADialogIsOpen)
{
    std::atomic<int> ticks{0};
    ns["tick"] = py::cpp_function([&ticks] { ++ticks; });
    run(R"(
import threading, time
stop = threading.Event()
def ticking():
    while not stop.is_set():
        tick()
        time.sleep(0.002)
ticker = threading.Thread(target=ticking, daemon=True)
ticker.start()
)");
    struct DialogCase {
        QString label;
        std::function<void()> open;
    };
    auto* dialogNode = window->graph()->create_node("dialog.OpenFileDialog");
    ASSERT_NE(dialogNode, nullptr);
    nodegraph::NodeBaseWidget* row = dialogNode->get_widget("button_row");
    ASSERT_NE(row, nullptr) << dialogNode->widgets().join(", ").toStdString();
    auto* panel = qobject_cast<plexora::stdblocks::ButtonRowPanel*>(row->make());
    ASSERT_NE(panel, nullptr);
    QPushButton* browse = panel->buttons().value(0);
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(browse->text().contains("Browse")) << browse->text().toStdString();
    const std::vector<DialogCase> cases{
        {"Manage Packages", [this] { click(button("Manage Packages")); }},
        {"a message box", [this] { click(button("Run Code")); }},
        {"Browse", [browse] { click(browse); }},
        {"the Graph menu", [this] { click(button("Graph")); }},
    };
    for (const DialogCase& row : cases) {
        SCOPED_TRACE(row.label.toStdString());
        Closer closer;
        int advanced = 0;
        closer.whileOpen = [&ticks, &advanced] {
            const int start = ticks.load();
            QElapsedTimer waited;
            waited.start();
            while (ticks.load() < start + 5 && waited.elapsed() < 3000)
                QTest::qSleep(5);
            advanced = ticks.load() - start;
        };
        row.open();
        pump(50);
        EXPECT_EQ(closer.closed.size(), 1);
        EXPECT_GE(advanced, 5) << "the Python thread stopped while the dialog was open";
    }
    run("stop.set()\nticker.join()");
}

} // namespace
} // namespace window_test
