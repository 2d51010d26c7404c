// Quitting the host with unsaved changes in the editor, by a user's keys and pointer on the X
// display: Ctrl+Q, File > Quit by mouse, and the close request of a window manager. The editor
// asks Save / Discard / Cancel in its real box, answered by a click on Cancel, by Escape or by a
// click on Discard. Cancel and Escape leave every window as it was: the host, the editor, their
// floating docks, every field and button embedded in the nodes and an image display's window (a
// dialog of its own, without an owner); Discard quits.

#include "window_fixture.hpp"
#include "x11_input.hpp"

#include "host/app_context.hpp"
#include "host/host_python.hpp"
#include "host/host_window.hpp"

#include "core/stdblocks/image_display_node.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace window_test {
namespace {

enum class Answer { ClickCancel, Escape, ClickDiscard };

class QuitCancelTest : public WindowTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (the canvas_window_real_input_x11 entry)";
        WindowTest::SetUp();
        orvane::installHostPython();
        orvane::installQtShim();
        host = std::make_unique<orvane::HostWindow>(home->path());
        host->move(0, 0);
        host->resize(900, 700);
        window = makeWindow(py::cast(host->context(), py::return_value_policy::reference));
        window->move(300, 50);
        window->resize(1200, 850);
        const char* types[] = {"basic.variable.VAR", "basic.intslider.IntSlider", "basic.floatslider.FloatSlider",
                               "basic.kwargs.Kwargs", "basic.print.Print", "basic.forloop.ForLoop"};
        double x = 0;
        for (const char* type : types) {
            window->graph()->create_node(QString::fromLatin1(type), {}, false, QPointF(x, 0));
            x += 260;
        }
    }
    void TearDown() override
    {
        window.reset();
        host.reset();
        if (!IsSkipped())
            WindowTest::TearDown();
    }

    /// Every window on screen as a user left it: host, editor, a floating dock of each, and the
    /// nodes' fields and buttons embedded.
    void showEverything()
    {
        host->show();
        host->bottomDock()->setFloating(true);
        host->bottomDock()->show();
        window->show();
        window->propertiesDock()->setFloating(true);
        window->propertiesDock()->show();
        for (QWidget* shown : {static_cast<QWidget*>(host.get()), static_cast<QWidget*>(window.get()),
                               static_cast<QWidget*>(host->bottomDock()),
                               static_cast<QWidget*>(window->propertiesDock())})
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        for (nodegraph::NodeBaseWidget* widget : embeddedWidgets())
            widget->embed();
        pump(100);
        ASSERT_EQ(hiddenWidgets(), QStringList());
    }
    std::vector<nodegraph::NodeBaseWidget*> embeddedWidgets() const
    {
        std::vector<nodegraph::NodeBaseWidget*> widgets;
        for (nodegraph::BaseNode* node : window->graph()->all_nodes())
            for (const auto& named : node->view()->widgets())
                widgets.push_back(named.second);
        return widgets;
    }
    /// "node type: widget name" of every embedded widget that is not shown, but those its node
    /// keeps hidden (a Kwargs node's Remove while it has one row).
    QStringList hiddenWidgets() const
    {
        QStringList hidden;
        for (nodegraph::BaseNode* node : window->graph()->all_nodes())
            for (const auto& [name, widget] : node->view()->widgets())
                if (!widget->forceHidden()
                    && (!widget->isVisible() || !widget->widget() || !widget->widget()->isVisible()))
                    hidden << node->type_() + QStringLiteral(": ") + name;
        return hidden;
    }
    QPoint onScreen(QWidget* widget, QPoint point) const { return widget->mapToGlobal(point); }
    void click(QPoint global) { x11::startXdotool(x11::moveTo(global) << "sleep" << "0.1" << "click" << "1"); }

    /// Answers the editor's question, when its box is up and active, as the user would.
    void answerWhenAsked(Answer answer)
    {
        auto* timer = new QTimer(host.get());
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed() || QApplication::activeWindow() != box)
                return;
            timer->stop();
            timer->deleteLater();
            asked << box->text();
            if (answer == Answer::Escape) {
                x11::startXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
                return;
            }
            QAbstractButton* button = box->button(answer == Answer::ClickCancel ? QMessageBox::Cancel : QMessageBox::Discard);
            click(onScreen(button, button->rect().center()));
        });
        timer->start(50);
    }

    /// Quits from the active host by `gesture` and answers the editor's question with `answer`,
    /// which must come once.
    void quitAnswering(Answer answer, const std::function<void()>& gesture)
    {
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        asked.clear();
        answerWhenAsked(answer);
        gesture();
        ASSERT_TRUE(waitFor([&] { return !asked.isEmpty() && x11::xdotoolDone() && !QApplication::activeModalWidget(); },
                            15000))
            << "the editor did not ask";
        pump(300);
        EXPECT_EQ(asked.size(), 1);
    }

    std::unique_ptr<orvane::HostWindow> host;
    std::unique_ptr<Plexora> window;
    QStringList asked;
};

struct QuitGesture {
    const char* name;
    std::function<void()> quit;
};

const std::pair<const char*, Answer> kAnswers[] = {
    {"Cancel", Answer::ClickCancel}, {"Escape", Answer::Escape}, {"Discard", Answer::ClickDiscard}};

TEST_F(QuitCancelTest, CancelAndEscapeLeaveEveryWindowAsItWasAndDiscardQuits)
{
    const QuitGesture gestures[] = {
        {"Ctrl+Q", [] { x11::startXdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}); }},
        {"File > Quit by mouse",
         [this] {
             QMenuBar* bar = host->menuBar();
             QMenu* file = bar->actions().front()->menu();
             click(onScreen(bar, bar->actionGeometry(file->menuAction()).center()));
             ASSERT_TRUE(waitFor([file] { return file->isVisible(); })) << "the File menu did not open";
             click(onScreen(file, file->actionGeometry(file->actions().back()).center()));
         }},
        {"the window manager's close request", [this] { x11::requestClose(host.get()); }},
    };
    window->graph()->create_node(QStringLiteral("basic.print.Print"), {}, false, QPointF(0, 300)); // unsaved
    for (const QuitGesture& gesture : gestures) {
        for (const auto& [answerName, answer] : kAnswers) {
            SCOPED_TRACE(std::string(gesture.name) + ", answered " + answerName);
            showEverything();
            ASSERT_NO_FATAL_FAILURE(quitAnswering(answer, gesture.quit));
            if (answer == Answer::ClickDiscard) {
                EXPECT_FALSE(host->isVisible());
                EXPECT_FALSE(window->isVisible());
                continue;
            }
            EXPECT_TRUE(host->isVisible());
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(host->bottomDock()->isVisible());
            EXPECT_TRUE(window->propertiesDock()->isVisible());
            EXPECT_TRUE(window->propertiesDock()->isFloating());
            EXPECT_EQ(hiddenWidgets(), QStringList());
        }
    }
}

TEST_F(QuitCancelTest, AnImageShownInAWindowOfItsOwnStaysOpenWhenQuitIsCancelled)
{
    auto* display = dynamic_cast<plexora::stdblocks::ImageDisplay*>(window->graph()->create_node(
        plexora::stdblocks::ImageDisplay::nodeType().type(), {}, false, QPointF(0, 300)));
    ASSERT_NE(display, nullptr);
    display->updateInputWidget(QStringLiteral("in"), eval("__import__('numpy').zeros((40, 60), dtype='uint8')"));
    showEverything();
    const auto shownAlone = [display] {
        py::gil_scoped_release released;
        display->onShowWindowClicked();
    };
    for (const auto& [answerName, answer] : kAnswers) {
        SCOPED_TRACE(std::string("answered ") + answerName);
        shownAlone();
        QPointer<QDialog> image = display->separateWindow();
        ASSERT_TRUE(image);
        ASSERT_FALSE(image->parentWidget());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(image.data()));
        ASSERT_NO_FATAL_FAILURE(
            quitAnswering(answer, [] { x11::startXdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}); }));
        if (answer == Answer::ClickDiscard) {
            EXPECT_FALSE(host->isVisible());
            EXPECT_TRUE(!image || !image->isVisible());
            continue;
        }
        EXPECT_TRUE(host->isVisible());
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isVisible()) << "the image's window closed although the quit was cancelled";
    }
}

} // namespace
} // namespace window_test
