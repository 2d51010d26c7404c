// AutoRun while a graph is being built (a session load, which answers the window system at each
// repaint of its progress): neither the debounce of an edit made just before nor the next turn of
// a wave runs in the middle of it; both run once it has ended.

#include "callable_fixture.hpp"

#include "core/callableblock/autorun_wave.hpp"
#include "core/callableblock/control_panel.hpp"

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/work_progress.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

using namespace callable_test;

namespace {

class AutoRunDuringALoad : public CallableTest {
protected:
    void SetUp() override
    {
        CallableTest::SetUp();
        define("order = []\ndef step(v):\n    order.append(v)\n    return v + 1\n", "step");
        window.resize(400, 300);
        window.show();
    }
    std::size_t runs() { return py::len(ns["order"]); }

    /// Hears a posted event of its own kind when an answer to the window system runs events
    /// (queued calls wait for the end of the build; other posted events do not).
    class AnswerWitness : public QObject {
    public:
        bool answered = false;

    protected:
        void customEvent(QEvent*) override { answered = nodegraph::GraphWork::active(); }
    };

    /// What a load does from its first repaint on: a graph build whose progress is repainted as it
    /// goes, each repaint answering the window system, until an answer ran events and at least
    /// `ms` milliseconds have passed. Whether an answer ran events.
    bool loadFor(int ms)
    {
        constexpr int kGiveUpMs = 30000;
        const nodegraph::GraphWork building(nullptr);
        AnswerWitness witness;
        QCoreApplication::postEvent(&witness, new QEvent(QEvent::User));
        nodegraph::WorkProgress progress(&window, QStringLiteral("Loading session"), 0);
        QElapsedTimer clock;
        clock.start();
        while ((!witness.answered || clock.elapsed() < nodegraph::WorkProgress::kShowAfterMs + ms)
               && clock.elapsed() < kGiveUpMs) {
            QThread::msleep(5); // the load's own work
            progress.advance(0);
        }
        return witness.answered;
    }

    QWidget window;
};

TEST_F(AutoRunDuringALoad, TheDebounceOfAnEditWaitsForTheEndOfTheLoad)
{
    CallableBlock* node = addFunctionNode(ns["step"]);
    type(node, "v", "1");
    node->makeControlPanel()->set_autorun(true);
    ASSERT_TRUE(waitFor([&] { return node->isResultValid(); }));
    ns["order"].attr("clear")();

    type(node, "v", "2");
    ASSERT_TRUE(node->autorunDebounceTimer() && node->autorunDebounceTimer()->isActive());
    ASSERT_TRUE(loadFor(6 * node->autorunDebounceTimer()->interval()));
    EXPECT_EQ(runs(), 0u) << "the debounce ran in the middle of the load";
    ASSERT_TRUE(waitFor([&] { return runs() == 1; }));
    EXPECT_EQ(node->outputValues()["result"].cast<int>(), 3);
}

TEST_F(AutoRunDuringALoad, TheNextTurnOfAWaveWaitsForTheEndOfTheLoad)
{
    CallableBlock* a = addFunctionNode(ns["step"], QStringLiteral("a"));
    CallableBlock* b = addFunctionNode(ns["step"], QStringLiteral("b"));
    connect(a, "result", b, "v");
    type(a, "v", "1");
    a->on_run_clicked();
    b->on_run_clicked();
    b->makeControlPanel()->set_autorun(true);
    pause(120);
    ns["order"].attr("clear")();

    {
        py::gil_scoped_release release;
        a->makeControlPanel()->runButton()->click();
    }
    ASSERT_EQ(plexora::callable::AutorunWave::waiting(), 1) << "b waits for the next turn";
    ASSERT_TRUE(loadFor(200));
    EXPECT_EQ(runs(), 1u) << "b ran in the middle of the load";
    EXPECT_EQ(plexora::callable::AutorunWave::waiting(), 1);
    ASSERT_TRUE(waitFor([&] { return runs() == 2; }));
    EXPECT_EQ(b->outputValues()["result"].cast<int>(), 3);
}

} // namespace
