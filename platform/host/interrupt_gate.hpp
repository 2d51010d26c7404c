#pragma once
// How a stop request reaches code that the console runs on the GUI thread.
//
// The console runs code synchronously inside its `execute` call. A request to interrupt it is
// raised as KeyboardInterrupt in that code:
//  - when the code is pumping Qt events through the host's application class (the request then
//    comes from a handler nested in that pump, e.g. a Stop button), the interrupt is held until the
//    pump returns and raised there, inside the running code, so no nested handler swallows it;
//  - otherwise (a request from another thread, or from the running code itself) it is raised
//    asynchronously in the GUI thread's running code at its next bytecode.
// A request while nothing runs is ignored, and a request still pending when the run ends is
// dropped, so it never hits later, unrelated code. Native calls that block (e.g. time.sleep) see
// the interrupt when they return to Python.

namespace orvane::interrupt_gate {

/// The console starts running code on this (the GUI) thread; runs may nest.
void beginRun();
/// The innermost run ended. Returns true when the outermost run ended after an asynchronous
/// or signalled interrupt was sent: it may not have fired yet, and the caller must let it fire (and absorb it)
/// before other code runs. (Clearing it with PyThreadState_SetAsyncExc(id, NULL) is no option:
/// CPython 3.11 then leaves its eval breaker set for good, which slows every later instruction
/// and can make a traced frame spin forever.)
bool endRun();
/// True while console code runs.
bool running();

/// Asks the running code to stop. Thread-safe; takes the GIL when it must.
void request();
/// The same from a signal handler (async-signal-safe, no GIL): the interrupt goes through
/// Python's own SIGINT handling, so it reaches code that never returns to the event loop.
/// Returns false when nothing runs.
bool requestFromSignal() noexcept;

/// The host's event pump starts (called with the GIL released or held, on the GUI thread).
void enterPump();
/// The pump returned: true when an interrupt waits and must be raised now by the caller.
bool leavePump();

} // namespace orvane::interrupt_gate
