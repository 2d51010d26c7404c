// Python faces of the host's tools: the console, the script editor, the loading dialog, the
// docstring highlighter, and handles for the bottom dock and its tabs.

#include "host/console_panel.hpp"
#include "host/docstring_highlighter.hpp"
#include "host/host_python.hpp"
#include "host/host_window.hpp"
#include "host/kernelboard.hpp"
#include "host/loading_dialog.hpp"
#include "host/python_handles.hpp"
#include "host/qstring_caster.hpp"
#include "host/python_kernel.hpp"
#include "host/scribepad.hpp"

#include <QTextDocument>

namespace py = pybind11;

namespace orvane {
namespace {

// Turns a guarded pointer into a usable one. QPointer becomes null by itself when its QObject is
// destroyed, and pybind11 translates the exception into Python's RuntimeError. The result is a
// plain pointer without that guard, so callers use it at once and do not store it.
template <class T>
T* alive(const QPointer<T>& pointer)
{
    if (!pointer)
        throw std::runtime_error("the host widget has been deleted");
    return pointer.data();
}

// The execute_code signal as Python sees it: emit(code) runs the code in the console.
struct ExecuteSignal {
    // Guarded, because a script may keep the signal object in a variable for longer than the
    // console exists.
    QPointer<Kernelboard> board;
};

// Any other tool page: Python can only bring it forward.
struct PageHandle {
    QPointer<QWidget> page;
};

// Brings a page into view. Inside the host window this means selecting its tab and showing the
// dock, which revealPage() does; a page living in another window is simply shown.
void reveal(QWidget* page)
{
    if (auto* host = qobject_cast<HostWindow*>(page->window()))
        host->revealPage(page);
    else
        page->show();
}

// Acts on the whole window and leaves the current tab as it is, unlike reveal(). raise() only
// changes the stacking order, so activateWindow() is needed as well to ask for the keyboard focus.
void raiseHost(QWidget* page)
{
    QWidget* top = page->window();
    top->raise();
    top->activateWindow();
}

} // namespace

// Chooses the Python face of a widget: the three tool classes with methods of their own get their
// binding, and any other widget becomes a ToolPage that offers just show() and raise_().
py::object widgetObject(QWidget* widget)
{
    if (!widget)
        return py::none();
    if (auto* panel = qobject_cast<ConsolePanel*>(widget))
        return py::cast(panel, kRef);
    if (auto* board = qobject_cast<Kernelboard*>(widget))
        return py::cast(board, kRef);
    if (auto* pad = qobject_cast<Scribepad*>(widget))
        return py::cast(pad, kRef);
    // Python owns this small handle but not the widget behind it, so dropping the handle leaves
    // the page alone.
    return py::cast(PageHandle{widget});
}

// Each method passes through alive(), so a handle outliving its widget raises RuntimeError. The
// methods keep Qt's spelling; raise_ has an underscore because raise is a Python keyword.
void bindHandles(py::module_& m)
{
    py::class_<DockHandle>(m, "Dock", "A dock of the host window.")
        .def("show", [](const DockHandle& handle) { alive(handle.dock)->show(); })
        .def("hide", [](const DockHandle& handle) { alive(handle.dock)->hide(); })
        .def("raise_", [](const DockHandle& handle) { alive(handle.dock)->raise(); })
        .def("isVisible", [](const DockHandle& handle) { return alive(handle.dock)->isVisible(); });

    // Indexes are passed to Qt unchecked: setCurrentIndex() ignores one that is out of range,
    // tabText() answers it with an empty string, and currentIndex() is -1 when there are no tabs.
    py::class_<TabWidgetHandle>(m, "TabWidget", "The bottom dock's tabs.")
        .def("setCurrentIndex", [](const TabWidgetHandle& handle, int index) {
            alive(handle.tabs)->setCurrentIndex(index);
        }, py::arg("index"))
        .def("currentIndex", [](const TabWidgetHandle& handle) { return alive(handle.tabs)->currentIndex(); })
        .def("count", [](const TabWidgetHandle& handle) { return alive(handle.tabs)->count(); })
        .def("tabText", [](const TabWidgetHandle& handle, int index) {
            return alive(handle.tabs)->tabText(index);
        }, py::arg("index"));
}

void detail::bindTools(py::module_& m)
{
    py::class_<PageHandle>(m, "ToolPage", "A page of the bottom dock.")
        .def("show", [](const PageHandle& handle) { reveal(alive(handle.page)); })
        .def("raise_", [](const PageHandle& handle) { raiseHost(alive(handle.page)); });

    py::class_<ExecuteSignal>(m, "ExecuteSignal", "emit(code) runs code in the console.")
        .def("emit", [](const ExecuteSignal& signal, const std::string& code) {
            // This emits the console's own Qt signal and does not call execute() directly, so
            // whatever is connected to executeCode receives the code.
            Q_EMIT alive(signal.board)->executeCode(qs(code));
        }, py::arg("code"));

    // Reading execute_code creates a new ExecuteSignal, which lets scripts write
    // execute_code.emit(code) as with a Qt signal. Both interrupt names do the same. show()
    // reveals the parent widget when there is one, because the tab holds the panel around the
    // console: asked for the console itself, revealPage() would find no tab index and leave the
    // current tab selected.
    Borrowed<Kernelboard>(m, "Kernelboard", "The host's Python console.")
        .def("execute", [](Kernelboard& board, const std::string& code, bool hidden, bool interactive) {
            board.execute(qs(code), hidden, interactive);
        }, py::arg("code"), py::arg("hidden") = false, py::arg("interactive") = false)
        .def_property_readonly("execute_code", [](Kernelboard& board) { return ExecuteSignal{&board}; })
        .def("request_interrupt_kernel", [](Kernelboard& board) { board.interruptKernel(); })
        .def("interrupt_kernel", [](Kernelboard& board) { board.interruptKernel(); })
        .def_property_readonly("kernel_manager", [](Kernelboard& board) { return board.kernel()->kernelManager(); })
        .def("clear", &Kernelboard::clear)
        .def("show", [](Kernelboard& board) { reveal(board.parentWidget() ? board.parentWidget() : &board); })
        .def("raise_", [](Kernelboard& board) { raiseHost(&board); });

    Borrowed<ConsolePanel>(m, "ConsolePanel", "The Kernelboard page; jupyterConsoleWidget is the console.")
        .def_property_readonly("jupyterConsoleWidget", &ConsolePanel::console, kRef)
        .def("show", [](ConsolePanel& panel) { reveal(&panel); })
        .def("raise_", [](ConsolePanel& panel) { raiseHost(&panel); });

    // set_code() and setPlainText() are two names for one action, the second matching Qt's text
    // widgets, as does toPlainText(). new_tab() without an argument passes an empty text.
    Borrowed<Scribepad>(m, "Scribepad", "The host's script editor.")
        .def("new_tab", [](Scribepad& pad, const std::string& code) { pad.newTab(qs(code)); },
             py::arg("code") = std::string())
        .def("set_code", [](Scribepad& pad, const std::string& code) { pad.setCode(qs(code)); }, py::arg("code"))
        .def("setPlainText", [](Scribepad& pad, const std::string& code) { pad.setCode(qs(code)); },
             py::arg("text"))
        .def("insert_code", [](Scribepad& pad, const std::string& code) { pad.insertCode(qs(code)); },
             py::arg("code"))
        .def("toPlainText", &Scribepad::currentCode)
        .def("show", [](Scribepad& pad) { reveal(&pad); })
        .def("raise_", [](Scribepad& pad) { raiseHost(&pad); });

    // close() is wrapped in a lambda that drops the bool QWidget::close() returns, so Python gets
    // None.
    Borrowed<LoadingDialog>(m, "LoadingDialog", "Loading progress of an extension.")
        .def("update_progress", [](LoadingDialog& dialog, int current, int total, const std::string& message) {
            dialog.updateProgress(current, total, qs(message));
        }, py::arg("current"), py::arg("total"), py::arg("message") = std::string())
        .def("set_completed", &LoadingDialog::setCompleted, py::arg("total"))
        .def("close", [](LoadingDialog& dialog) { dialog.close(); })
        .def("show", [](LoadingDialog& dialog) { dialog.show(); });

    Borrowed<DocstringHighlighter>(m, "DocstringHighlighter", "Colours documentation text in a text document.")
        .def(py::init([](const py::object& document, const std::string& theme) {
                 // No type information means that no binding in this process has registered
                 // QTextDocument, so no Python object could be converted. Testing it first gives a
                 // TypeError that names the requirement in place of pybind11's general cast error.
                 if (!py::detail::get_type_info(typeid(QTextDocument)))
                     throw py::type_error("DocstringHighlighter needs a QTextDocument");
                 auto* target = document.cast<QTextDocument*>();
                 // None converts to a null pointer without an exception, so it has to be refused
                 // separately.
                 if (!target)
                     throw py::type_error("DocstringHighlighter needs a QTextDocument");
                 // The document owns the highlighter. With the nodelete holder, collecting the
                 // Python object leaves it working; an ordinary unique_ptr would delete it while
                 // the document still has it as a child.
                 return std::unique_ptr<DocstringHighlighter, py::nodelete>(
                     new DocstringHighlighter(target, qs(theme)));
             }),
             py::arg("document"), py::arg("theme") = "dark")
        .def("set_theme", [](DocstringHighlighter& highlighter, const std::string& theme) {
            highlighter.set_theme(qs(theme));
        }, py::arg("theme"));
}

} // namespace orvane
