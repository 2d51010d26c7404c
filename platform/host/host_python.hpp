#pragma once
// The host's Python side, installed into the running interpreter.
//
// installHostPython() registers, once per process, the modules
//   orvane                       package
//   orvane.host                  the classes extensions receive: AppContext, EventBus,
//                                ThemeManager, WorkspaceManager, UiManager, MenuManager,
//                                DockManager, Dock, TabWidget, ToolboxManager, Toolbox,
//                                ConsolePanel, Kernelboard, Scribepad, LoadingDialog
//   orvane.utils, orvane.utils.kernelboard
//                                DocstringHighlighter(document, theme="dark") with set_theme(theme)
// in sys.modules. Host objects handed to Python belong to the host: Python never deletes them,
// and a page or dock used after the host has destroyed it raises RuntimeError.
//
// DocstringHighlighter for C++ callers: the class carries the capsule attribute `_cpp_factory`
// named "orvane.DocstringHighlighterFactory" holding a DocstringHighlighterFactory; calling it
// with a QTextDocument and a theme returns a new highlighter owned by that document, whose
// `set_theme(QString)` is invokable through QMetaObject.
//
// installQtShim() offers `from PySide6.QtWidgets import QApplication` when PySide6 itself is not
// installed: the package `PySide6` (marked `__orvane_shim__ = True`) with the one module
// `PySide6.QtWidgets`, whose QApplication has instance() and processEvents() over the host's real
// Qt application (see qt_shim.cpp). Both modules carry a module spec (no loader), so
// `importlib.util.find_spec("PySide6")` finds the stand-in as it would the real package. As small
// as the generated scripts need. Both need the GIL.

#include <pybind11/pybind11.h>

class QObject;
class QTextDocument;

namespace orvane {

using DocstringHighlighterFactory = QObject* (*)(QTextDocument* document, const char* theme);

void installHostPython();
/// Returns true when the shim was installed, false when a real PySide6 is importable.
bool installQtShim();

namespace detail {
void bindContext(pybind11::module_& module);
void bindTools(pybind11::module_& module);
} // namespace detail

} // namespace orvane
