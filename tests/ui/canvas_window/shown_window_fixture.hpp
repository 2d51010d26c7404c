#pragma once
// An editor window shown and active on the virtual X display, for tests that drive it as a user
// does: mouse and key events sent to the widget under the pointer or holding the keyboard focus.
// The tests skip on other window systems (the offscreen one has no real focus or window frames).

#include "host_window_fixture.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace window_test {

/// Python that makes numpy.eye's node class as `function_classes` (see ShownWindowTest).
inline constexpr const char* kEyeClass = R"(
from orvane_ext_plexora.core.library_binder import LibraryBinder
function_classes = LibraryBinder("numpy", "numpy.functions", ["^eye$"], [], 10, None).get_node_classes()
)";

class [[gnu::visibility("hidden")]] ShownWindowTest : public WindowTest {
protected:
    /// `inHost`: the window opens inside the real host (its Python, workspace and console), which
    /// itself stays hidden. `nodeClasses`: Python run before the window shows, whose
    /// `function_classes` the window lists beside the built-in kinds.
    explicit ShownWindowTest(bool inHost = false, const char* nodeClasses = nullptr)
        : m_inHost(inHost)
        , m_nodeClasses(nodeClasses)
    {
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "drives the window through the X window system";
        WindowTest::SetUp();
        // While there is no session file, file dialogs start in the folder the last one showed,
        // which Qt keeps for the whole process, else in the working folder. After an earlier
        // test that is that test's home, gone by now, so its parent (the temporary folder,
        // where earlier runs left files of the same names): make both this home folder.
        savedFolder = QDir::currentPath();
        QDir::setCurrent(home->path());
        QFileDialog().setDirectory(home->path());
        if (m_inHost)
            host = startHost(home->path());
        window = makeWindow(host ? contextOf(*host) : py::none());
        if (m_nodeClasses) {
            run(m_nodeClasses);
            window->addNodeClasses(ns["function_classes"]);
        }
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        graph = window->graph();
        viewer = graph->viewer();
    }
    void TearDown() override
    {
        if (!window)
            return;
        window.reset();
        host.reset();
        QDir::setCurrent(savedFolder);
        WindowTest::TearDown();
    }

    QString status() const { return window->statusBar()->currentMessage(); }
    QPoint onViewport(QPointF scenePos) const { return viewer->mapFromScene(scenePos); }
    /// A point on the title band of `node`, in viewport coordinates.
    QPoint titleOf(const nodegraph::BaseNode* node) const
    {
        const QRectF frame = node->view()->sceneBoundingRect();
        return onViewport(QPointF(frame.center().x(), frame.top() + 8));
    }
    /// Clicks the empty canvas at `where` (a viewport point) so that the canvas has the keys.
    void focusCanvas(QPoint where = QPoint(12, 12))
    {
        // A window manager activates a window clicked in; the bare display leaves that to us.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, where);
        ASSERT_TRUE(waitFor([this] { return viewer->hasFocus(); }));
    }
    /// A key as the user presses it: to the widget that holds the keyboard focus.
    void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    nodegraph::BaseNode* addNode(const char* type, QPointF where, const QString& name = {})
    {
        return graph->create_node(QString::fromLatin1(type), name, false, where);
    }
    /// The type of the window's node class whose type contains `part` (the last listed), or
    /// empty: function node types are named after their package and function.
    QString nodeTypeContaining(const QString& part) const
    {
        QString type;
        for (const auto& nodeClass : window->nodeList())
            if (nodeClass->typeString().contains(part))
                type = nodeClass->typeString();
        return type;
    }
    /// The centre of `slider`'s handle, in the slider's own coordinates.
    static QPoint handleOf(const QSlider* slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }

    QString savedFolder;
    std::unique_ptr<orvane::HostWindow> host; ///< null unless the window opened inside the host
    std::unique_ptr<Plexora> window;
    nodegraph::NodeGraph* graph = nullptr;
    nodegraph::NodeViewer* viewer = nullptr;

private:
    bool m_inHost;
    const char* m_nodeClasses;
};

} // namespace window_test
