#pragma once
// PostedCalls: the queued calls waiting for the GUI thread (QTimer::singleShot with no delay,
// QMetaObject::invokeMethod and signals with a queued connection, from any thread), held back
// while long work on the graph answers the window system.
//
// Qt delivers every posted call whenever events are processed, and its public API has no way to
// leave one for later: a call posted while the work runs would run at its next answer, half-way
// through the work. So before each answer the calls waiting in the GUI thread's queue are taken
// out of it, and when the work ends they are posted again, in the order they were posted and
// with their priority; a call whose receiver went meanwhile is dropped, as Qt drops it. Every
// queued call waits, Qt's own included: none is needed to answer the window system (exposures,
// moves and resizes are window-system events, and the progress repaints synchronously).
//
// This reads and edits Qt's own posted-event list (its private headers; the list's layout is that
// of the Qt release the build uses). GUI thread only.

namespace nodegraph::posted_calls {

/// Takes the queued calls now waiting for the GUI thread out of Qt's queue and keeps them.
void holdWaiting();
/// Posts the kept calls again, in their order; drops those whose receiver is gone.
void release();
/// How many calls are kept now.
int held();

} // namespace nodegraph::posted_calls
