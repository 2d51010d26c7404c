#include "nodegraph/progress/posted_calls.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>
#include <QPointer>
#include <private/qobject_p.h>
#include <private/qthread_p.h>

#include <memory>
#include <utility>
#include <vector>

namespace nodegraph::posted_calls {

namespace {

struct HeldCall {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> call;
    int priority;
};

std::vector<HeldCall>& heldCalls()
{
    static std::vector<HeldCall> calls;
    return calls;
}

} // namespace

void holdWaiting()
{
    // The GUI thread's data, reached through the application object, which lives there.
    QThreadData* thread = QObjectPrivate::get(QCoreApplication::instance())->threadData.loadRelaxed();
    QPostEventList& queue = thread->postEventList;
    const QMutexLocker lock(&queue.mutex);
    for (qsizetype i = queue.startOffset; i < queue.size(); ++i) {
        QPostEvent& posted = queue[i];
        if (!posted.event || posted.event->type() != QEvent::MetaCall)
            continue;
        // As Qt does when it delivers an entry: the receiver no longer counts it as posted, and
        // the entry is left empty, which Qt passes over.
        --QObjectPrivate::get(posted.receiver)->postedEvents;
        heldCalls().push_back({posted.receiver, std::unique_ptr<QEvent>(posted.event), posted.priority});
        posted.event = nullptr;
    }
}

void release()
{
    for (HeldCall& held : std::exchange(heldCalls(), {})) {
        if (held.receiver)
            QCoreApplication::postEvent(held.receiver, held.call.release(), held.priority);
    }
}

int held()
{
    return static_cast<int>(heldCalls().size());
}

} // namespace nodegraph::posted_calls
