#pragma once
// UserEnvironment: the host's own virtual environment, where packages the user installs go.
//
// The system interpreter refuses pip installs (it is externally managed), so the host keeps a
// venv (by default ~/.orvane/venv) created from the interpreter it embeds, with the system's site
// packages visible. `prepare` creates it when missing, puts its site-packages on sys.path ahead
// of the system's packages (so a package the user installs wins), and points sys.executable at
// the venv's python, so child processes started with sys.executable (pip) install into it.
// The venv is created without its own pip when the system's pip is importable (it is then used
// from the system site packages, which takes a fraction of a second), and with it otherwise.

#include <QString>

namespace orvane::user_environment {

/// ~/.orvane/venv (the home folder as Qt finds it, i.e. $HOME).
QString defaultLocation();

/// The venv's interpreter path inside `location`.
QString pythonPath(const QString& location);

/// Creates (if needed) and activates the venv at `location`. On failure returns false with a
/// message in `error`; the interpreter is then left as it was. Needs the GIL (released while the
/// venv is being created).
bool prepare(const QString& location, QString* error);

} // namespace orvane::user_environment
