#pragma once
// Small Python handles for Qt widgets of the host that Python code may steer but never owns:
// the bottom dock and the bottom tab widget. A handle whose widget is gone raises RuntimeError.
// `widgetObject` turns a tool's widget into the host class Python knows it as.

#include <pybind11/pybind11.h>

#include <QDockWidget>
#include <QPointer>
#include <QTabWidget>

namespace orvane {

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
