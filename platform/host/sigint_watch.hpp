#pragma once
// Ctrl+C in the terminal that started the host. A SIGINT interrupts the console code that runs,
// as it does in a terminal Python: KeyboardInterrupt is raised in that code, even in a loop that
// never returns to the event loop (see interrupt_gate.hpp). With nothing running it quits the
// application, as a Qt program does on Ctrl+C, but through the event loop so the host closes
// cleanly.
//
// Install after the interpreter has started (it keeps Python's own SIGINT handler as the one that
// raises the exception, and replaces only the process-level handler).

class QCoreApplication;

namespace orvane::sigint_watch {

/// Installs the handler for the process; a second call does nothing.
void install(QCoreApplication* app);

} // namespace orvane::sigint_watch
