#pragma once
// Progress reports from model code that long work runs through (reading a session file,
// removing nodes): the model says only that the work goes on; whatever shows the work's progress
// (WorkProgress, while a piece of work with a bar is alive) sets the hook that hears it. With no
// hook set, a report does nothing. The model thus never paints, nor knows of widgets.

namespace nodegraph::progress {

using Hook = void (*)();

/// Sets the function `report` calls (null: none); returns the one set before.
Hook setHook(Hook hook);

/// Tells whatever shows the progress of the work under way that the work goes on. Cheap when
/// nothing is due (the hook decides).
void report();

} // namespace nodegraph::progress
