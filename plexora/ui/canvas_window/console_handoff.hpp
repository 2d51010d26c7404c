#pragma once
// The host console's side of running and stopping a script: handing the script over, the stop
// flag in the kernel's namespace, the interrupt request, OpenCV's windows and the stop hook.
//
// The console is the host's Jupyter console widget (a Python object, see host_access.hpp). Its
// kernel runs in the host's process on the GUI thread: a script handed over runs inside the
// hand-over call, with the kernel's user namespace (`kernel_manager.kernel.shell.user_ns`, a
// dict) as its global namespace.
//
// Stop protocol with generated scripts: the entry `_plx_stop_requested` of that namespace is
// written false before each hand-over and true by a stop request; the image helper of a
// generated script reads it while it waits and then raises KeyboardInterrupt("Stopped from
// Plexora").
//
// All functions need the GIL and run on the GUI thread.

#include <pybind11/pybind11.h>

#include "support/export.hpp"

#include <QString>

namespace plexora::ui {

/// The message of the KeyboardInterrupt that ends a stopped script.
inline constexpr const char* kStoppedMessage = "Stopped from Plexora";

/// Runs `code` in the console and returns when it has ended: `execute(code, hidden=False,
/// interactive=False)`, else `execute_code.emit(code)`; RuntimeError "Jupyter console has no
/// execute API" when it offers neither. What the console raises propagates.
PLEXORA_API void executeInConsole(pybind11::handle console, const QString& code);

/// The kernel's user namespace, or None when the console has no such chain or it does not end
/// in a dict. Never throws.
PLEXORA_API pybind11::object kernelUserNamespace(pybind11::handle console) noexcept;

/// Writes `_plx_stop_requested` = `value` into the kernel's user namespace; a console without one
/// is left alone. Never throws.
PLEXORA_API void setKernelStopFlag(pybind11::handle console, bool value) noexcept;

/// Asks the console to interrupt its kernel (`request_interrupt_kernel`, else
/// `interrupt_kernel`). Failures are ignored.
PLEXORA_API void requestKernelInterrupt(pybind11::handle console) noexcept;

/// Closes all OpenCV windows; does nothing when OpenCV is not available.
PLEXORA_API void closeOpenCvWindows() noexcept;

/// A one-shot trace function for sys.settrace that stops the script: in the first new frame
/// whose globals are `userNamespace` (code of the script, never the host's or another
/// extension's) it removes itself, when it is still the thread's trace function, and raises
/// KeyboardInterrupt("Stopped from Plexora") there. Every other frame passes untraced.
PLEXORA_API pybind11::object makeStopTracer(pybind11::dict userNamespace);

} // namespace plexora::ui
