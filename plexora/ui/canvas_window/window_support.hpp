#pragma once
// Small helpers the window's parts share: event processing with the GIL released, and reporting
// the exception being handled.

#include <string>

namespace plexora::ui {

/// Lets Qt process pending events once. When this thread holds the GIL it is released meanwhile,
/// so the background loader and queued Python work can proceed.
void processPendingEvents();

/// The text of the exception being handled (Python's str() of a Python error).
std::string currentErrorText();

/// Prints the traceback of the exception being handled to standard error (Python's
/// traceback.print_exception for a Python error, its text otherwise).
void printCurrentTraceback();

} // namespace plexora::ui
