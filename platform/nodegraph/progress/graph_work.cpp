#include "nodegraph/progress/graph_work.hpp"

#include "nodegraph/progress/posted_calls.hpp"

#include "common/gil.hpp"
#include "common/guard.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <utility>
#include <vector>

namespace nodegraph {

namespace {

std::atomic<int> g_works = 0;
bool g_answering = false;
/// Since the last answer to the window system (invalid until the first one of a piece of work).
QElapsedTimer g_sinceAnswer;

struct HeldCall {
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void()> call;
};

std::vector<HeldCall>& heldCalls()
{
    static std::vector<HeldCall> calls;
    return calls;
}

std::vector<HeldCall>& finishingCalls()
{
    static std::vector<HeldCall> calls;
    return calls;
}

/// The calls asked for with `beforeEnd`, and those they ask for, while the work still holds.
void runFinishingCalls()
{
    while (!finishingCalls().empty()) {
        for (HeldCall& finishing : std::exchange(finishingCalls(), {})) {
            if (finishing.hasContext && !finishing.context)
                continue;
            plexora::guarded("GraphWork::beforeEnd", finishing.call);
        }
    }
}

/// What waits while events are answered in the middle of long work: the window system's close
/// requests, and the widgets' requests to paint what changed (the progress repaints the window
/// at its own pace; painting the canvas at each answer would cost the work as much again).
class WorkHold : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()) {
            if (!paints.contains(watched))
                paints.append(watched);
            return true;
        }
        if (event->type() != QEvent::Close || !event->spontaneous())
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window)
            return false;
        if (!closes.contains(window))
            closes.append(window);
        event->ignore();
        return true;
    }

    QList<QPointer<QWindow>> closes;
    QList<QPointer<QObject>> paints;
};

WorkHold& workHold()
{
    static WorkHold hold;
    return hold;
}

bool takesEditOnLeaving(const QWidget* field)
{
    return qobject_cast<const QLineEdit*>(field) || qobject_cast<const QAbstractSpinBox*>(field);
}

/// Takes the focus from the field of the window or canvas of `view` that has it, when the field
/// takes its edit on losing it (a line edit, a spin box): the edit goes to the graph now, as a
/// click elsewhere would send it.
void leaveFieldBeingEdited(QWidget& view)
{
    QWidget* focused = QApplication::focusWidget();
    auto* canvas = qobject_cast<QGraphicsView*>(&view);
    if (focused && focused == canvas && canvas->scene()) {
        // A field embedded in the canvas has the focus within its own window, whose item in the
        // canvas has the canvas's focus: the item gives it up.
        QGraphicsItem* item = canvas->scene()->focusItem();
        auto* proxy = item ? qobject_cast<QGraphicsProxyWidget*>(item->toGraphicsObject()) : nullptr;
        if (proxy && proxy->widget() && takesEditOnLeaving(proxy->widget()->focusWidget()))
            plexora::withGilReleased([proxy] { proxy->clearFocus(); });
    } else if (focused && focused->window() == view.window() && takesEditOnLeaving(focused)) {
        plexora::withGilReleased([focused] { focused->clearFocus(); });
    }
}

} // namespace

GraphBusy::GraphBusy()
    : std::runtime_error("the graph is busy with long work (a load, a paste, a deletion, an undo); try again when "
                         "it has ended")
{
}

GraphWork::GraphWork(QWidget* view)
{
    const bool outermost = g_works == 0;
    // An edit being made goes to the graph first, as an edit of its own.
    if (outermost && view)
        leaveFieldBeingEdited(*view);
    ++g_works;
    if (!outermost)
        return;
    g_sinceAnswer.invalidate();
    // What was posted before the work is delivered as it starts, before the graph changes: what
    // is posted from here on waits for the end of the work (posted_calls.hpp). The work is under
    // way meanwhile: deferred work among them (`soon`, `whenDone`) waits for its end, and entry
    // points refuse (`refuseWhileActive`).
    const QPointer<QWidget> shown(view);
    plexora::withGilReleased([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); });
    if (auto* canvas = qobject_cast<QGraphicsView*>(shown.data()); canvas && canvas->scene()) {
        m_frozen = canvas->viewport();
        m_frozen->setUpdatesEnabled(false);
    }
}

GraphWork::~GraphWork()
{
    if (g_works == 1)
        runFinishingCalls();
    if (m_frozen)
        m_frozen->setUpdatesEnabled(true);
    if (--g_works > 0)
        return;
    // The calls posted since the last answer join those held at the answers, so that all are
    // posted again in the order they were posted, ahead of what the end of the work posts.
    posted_calls::holdWaiting();
    posted_calls::release();
    for (const QPointer<QObject>& widget : std::exchange(workHold().paints, {})) {
        if (widget)
            QCoreApplication::postEvent(widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    // Made again as the window system makes it: the window hears a close request from outside,
    // once the event loop runs (and no other work is under way by then).
    for (const QPointer<QWindow>& window : std::exchange(workHold().closes, {})) {
        if (!window)
            continue;
        soon(window, [window] {
            QCloseEvent close;
            QCoreApplication::sendEvent(window, &close);
        });
    }
    for (HeldCall& held : std::exchange(heldCalls(), {})) {
        if (held.hasContext && !held.context)
            continue;
        soon(held.hasContext ? held.context.data() : nullptr, std::move(held.call));
    }
}

bool GraphWork::active()
{
    return g_works.load() > 0;
}

void GraphWork::refuseWhileActive()
{
    if (active())
        throw GraphBusy();
}

void GraphWork::whenDone(QObject* context, std::function<void()> call)
{
    if (!active()) {
        call();
        return;
    }
    heldCalls().push_back({context, context != nullptr, std::move(call)});
}

void GraphWork::beforeEnd(QObject* context, std::function<void()> call)
{
    if (!active()) {
        call();
        return;
    }
    finishingCalls().push_back({context, context != nullptr, std::move(call)});
}

void GraphWork::soon(QObject* context, std::function<void()> call)
{
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [context = QPointer<QObject>(context), hasContext = context != nullptr,
                        call = std::move(call)]() mutable {
                           if (!hasContext || context)
                               whenDone(context.data(), std::move(call));
                       });
}

void GraphWork::answerWindowSystem()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!active() || !app || g_answering
        || (g_sinceAnswer.isValid() && g_sinceAnswer.elapsed() < kAnswerEveryMs))
        return;
    g_sinceAnswer.start();
    const QScopedValueRollback<bool> answering(g_answering, true);
    WorkHold& hold = workHold();
    app->installEventFilter(&hold);
    posted_calls::holdWaiting();
    // Qt callbacks run without the Python lock; other threads may have it meanwhile.
    plexora::withGilReleased([] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                        | QEventLoop::X11ExcludeTimers);
    });
    app->removeEventFilter(&hold);
}

} // namespace nodegraph
