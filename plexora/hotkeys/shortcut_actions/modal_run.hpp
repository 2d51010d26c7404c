#pragma once
// Runs a dialog modally from a command. The nested event loop must not hold the GIL (queued Python
// work elsewhere would wait on it), so the GIL is released around it when this thread holds it.

class QDialog;

namespace plexora::hotkeys {

/// QDialog::exec with the GIL released; returns the dialog's result.
int runModal(QDialog& dialog);

} // namespace plexora::hotkeys
