#pragma once
// Small Python handles for Qt widgets of the host that Python code may steer but never owns:
// the bottom dock and the bottom tab widget. A handle whose widget is gone raises RuntimeError.
// `widgetObject` turns a tool's widget into the host class Python knows it as. Also what the host's
// Python faces share for the host objects Python borrows.

#include <pybind11/pybind11.h>

#include <QDockWidget>
#include <QPointer>
#include <QString>
#include <QTabWidget>

#include <memory>
#include <string>

namespace orvane {

/// The Python class of a host object that Python code uses but never deletes (the host owns it).
template <class T>
using Borrowed = pybind11::class_<T, std::unique_ptr<T, pybind11::nodelete>>;

/// How a borrowed host object is handed to Python: a plain reference, never a copy or an owner.
inline constexpr auto kRef = pybind11::return_value_policy::reference;

/// A UTF-8 text from Python as a QString.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

struct DockHandle {
    QPointer<QDockWidget> dock;
};

struct TabWidgetHandle {
    QPointer<QTabWidget> tabs;
};

/// Registers Dock and TabWidget in `module`.
void bindHandles(pybind11::module_& module);

/// The Python object of a host tool widget (ConsolePanel, Kernelboard, Scribepad, ...), or None.
pybind11::object widgetObject(QWidget* widget);

} // namespace orvane
