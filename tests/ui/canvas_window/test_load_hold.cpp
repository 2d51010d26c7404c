// What the window does around a load that lasts long enough to answer the window system in its
// middle: calls of the window posted before a load, and the fit that a load posts for after
// itself, run outside the next load, even when two loads follow each other at once; calls posted
// in the middle of a load, by any means and from any thread, run after it in their order; the code
// panel, when shown, makes the script once, after the load, and shows the whole script then.

#include "window_fixture.hpp"

#include "code_editor/code_view_editor.hpp"
#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/work_progress.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <thread>
#include <vector>

namespace window_test {
namespace {

/// A node that takes a few milliseconds to build, so that a load of a few hundred lasts past the
/// moment a load starts answering the window system.
class SlowBuiltNode : public nodegraph::BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.hold"), QStringLiteral("Slow"), QStringLiteral("SlowBuiltNode")};
    }
    SlowBuiltNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("out"));
        QThread::msleep(4);
        if (whenBuilt)
            whenBuilt();
    }
    /// Called as each node is built (a test's observer of the middle of a load).
    static inline std::function<void()> whenBuilt;
};

/// Calls posted to the window that are delivered, told apart by whether a load was under way
/// then: one whose canvas was frozen (a load freezes its canvas once the calls posted before it
/// have run, before it reads the file). Qt posts calls of its own to the canvas and its fields,
/// for its bookkeeping, which the answers to the window system run: only the window's are counted.
class PostedCallsSeen : public QObject {
public:
    PostedCallsSeen(const QObject& window, const QWidget& canvas)
        : m_window(window)
        , m_canvas(canvas)
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~PostedCallsSeen() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && receiver == &m_window)
            ++(midLoad() ? duringLoad : outsideLoads);
        return false;
    }
    bool midLoad() const { return nodegraph::GraphWork::active() && !m_canvas.updatesEnabled(); }
    int duringLoad = 0;
    int outsideLoads = 0;

private:
    const QObject& m_window;
    const QWidget& m_canvas;
};

class LoadHoldTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = makeWindow();
        window->resize(1000, 700);
        window->show();
        graph = window->graph();
        graph->register_node<SlowBuiltNode>();
    }
    void TearDown() override
    {
        SlowBuiltNode::whenBuilt = nullptr;
        window.reset();
        WindowTest::TearDown();
    }

    /// Saves a graph of `count` nodes of `type`, each fed by the one before; returns its file.
    QString savedChain(const QString& type, int count)
    {
        nodegraph::BaseNode* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            nodegraph::BaseNode* node = graph->create_node(type, {}, false, QPointF(i % 20 * 300.0, i / 20 * 200.0));
            if (previous && previous->get_output(QStringLiteral("out")) && node->get_input(QStringLiteral("in")))
                previous->get_output(QStringLiteral("out"))->connect_to(node->get_input(QStringLiteral("in")));
            previous = node;
        }
        const QString path = home->filePath(QStringLiteral("chain.json"));
        graph->save_session(path);
        return path;
    }
    /// Loads as a menu command does, without the Python lock; how long it took.
    qint64 load(const QString& path)
    {
        QElapsedTimer clock;
        clock.start();
        py::gil_scoped_release released;
        graph->load_session(path);
        return clock.elapsed();
    }

    std::unique_ptr<Plexora> window;
    nodegraph::NodeGraph* graph = nullptr;
};

TEST_F(LoadHoldTest, CallsOfTheWindowRunOutsideTwoLoadsBackToBack)
{
    const QString path = savedChain(SlowBuiltNode::nodeType().type(), 300);
    PostedCallsSeen posted(*window, *graph->viewer()->viewport());
    bool ranBeforeLoad = false;
    bool ranDuringLoad = false;
    QTimer::singleShot(0, window.get(), [&] {
        ranBeforeLoad = true;
        ranDuringLoad = posted.midLoad();
    });
    // The first load posts its fit; the second starts at once and answers the window system.
    const qint64 first = load(path);
    const qint64 second = load(path);
    ASSERT_GT(second, nodegraph::WorkProgress::kShowAfterMs + nodegraph::GraphWork::kAnswerEveryMs)
        << "the load ended before it answered the window system";
    EXPECT_GT(first, 0);
    EXPECT_TRUE(ranBeforeLoad);
    EXPECT_FALSE(ranDuringLoad);
    const int beforeEvents = posted.outsideLoads;
    EXPECT_GT(beforeEvents, 0) << "nothing was posted to the window: the observer sees nothing";
    ASSERT_TRUE(waitFor([&] { return posted.outsideLoads > beforeEvents; })) << "the second load's fit never ran";
    EXPECT_EQ(posted.duringLoad, 0) << "a call posted to the window ran in the middle of a load";
}

TEST_F(LoadHoldTest, CallsPostedInTheMiddleOfALoadByAnyMeansRunAfterItInTheirOrder)
{
    constexpr int kNodes = 300;
    const QString path = savedChain(SlowBuiltNode::nodeType().type(), kNodes);
    graph->clear_session();
    struct Ran {
        QString how;
        bool midLoad;
        std::size_t nodes;
    };
    std::vector<Ran> ran;
    QObject context; // a receiver that is not the window
    QObject emitter;
    const auto record = [&](const QString& how) {
        return [&, how] { ran.push_back({how, nodegraph::GraphWork::active(), graph->all_nodes().size()}); };
    };
    QObject::connect(&emitter, &QObject::objectNameChanged, window.get(), record(QStringLiteral("queued signal")),
                     Qt::QueuedConnection);
    int built = 0;
    auto* gone = new QObject; // deleted while its call waits: the call is dropped
    SlowBuiltNode::whenBuilt = [&] {
        if (++built == kNodes / 2)
            delete gone;
        if (built != kNodes / 6)
            return;
        QMetaObject::invokeMethod(gone, record(QStringLiteral("to a receiver gone")), Qt::QueuedConnection);
        QTimer::singleShot(0, window.get(), record(QStringLiteral("singleShot")));
        QMetaObject::invokeMethod(&context, record(QStringLiteral("invokeMethod")), Qt::QueuedConnection);
        emitter.setObjectName(QStringLiteral("changed"));
        std::thread([&] {
            QMetaObject::invokeMethod(window.get(), record(QStringLiteral("from a thread")), Qt::QueuedConnection);
        }).join();
    };
    const qint64 took = load(path);
    ASSERT_GT(took, nodegraph::WorkProgress::kShowAfterMs + 2 * nodegraph::GraphWork::kAnswerEveryMs)
        << "the load ended before it answered the window system after the calls were posted";
    ASSERT_EQ(built, kNodes);
    ASSERT_TRUE(waitFor([&] { return ran.size() == 4; })) << ran.size() << " of 4 calls ran";
    pump(50);
    const QStringList order{QStringLiteral("singleShot"), QStringLiteral("invokeMethod"), QStringLiteral("queued signal"),
                            QStringLiteral("from a thread")};
    ASSERT_EQ(ran.size(), 4u);
    for (std::size_t i = 0; i < ran.size(); ++i) {
        SCOPED_TRACE(ran[i].how.toStdString());
        EXPECT_EQ(ran[i].how, order[static_cast<int>(i)]);
        EXPECT_FALSE(ran[i].midLoad) << "ran in the middle of the load";
        EXPECT_EQ(ran[i].nodes, static_cast<std::size_t>(kNodes)) << "did not meet the whole graph";
    }
}

TEST_F(LoadHoldTest, TheCodePanelShownMakesTheScriptOnceAfterALoad)
{
    // Variables feeding Print nodes: 300 nodes and 150 pipes, each a change of the graph as it loads.
    for (int i = 0; i < 150; ++i) {
        nodegraph::BaseNode* variable = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false,
                                                           QPointF(i % 10 * 600.0, i / 10 * 200.0));
        nodegraph::BaseNode* print = graph->create_node(QStringLiteral("basic.print.Print"), {}, false,
                                                        QPointF(i % 10 * 600.0 + 300, i / 10 * 200.0));
        variable->output_ports().front()->connect_to(print->input_ports().front());
    }
    const QString session = home->filePath(QStringLiteral("printed.json"));
    graph->save_session(session);
    window->onToggleCodeView(true);
    const int generation = window->codeViewGeneration();
    load(session);
    ASSERT_TRUE(waitFor([&] { return window->codeViewGeneration() > generation; }));
    // What the load left queued runs now.
    pump(0);
    EXPECT_EQ(window->codeViewGeneration(), generation + 1) << "the script was made more than once for one load";
    const QString shown = window->codeEditor()->toPlainText();
    window->refreshCodeView();
    EXPECT_EQ(shown, window->codeEditor()->toPlainText()) << "the panel does not show the loaded graph's whole script";
    EXPECT_EQ(graph->all_nodes().size(), 300u);
}

} // namespace
} // namespace window_test
