/*
 * Settles whether the light or the dark theme applies, and puts the host's style sheet on widgets.
 * Both jobs first find a host context: one passed in wins, otherwise the parents are searched,
 * over QWidget pointers or over Python objects. The context's "theme_manager" component is then
 * asked. Without an answer the theme comes from the Qt palette, while a style sheet is simply not
 * set. The QWidget functions check for an interpreter and take the GIL themselves; the FromObject
 * and ToObject functions need it held by the caller.
 */
#include "core/theming/theming.hpp"
#include "support/py_convert.hpp"

#include "core/theming/app_context_carrier.hpp"
#include "support/gil.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <exception>

namespace py = pybind11;

namespace plexora::theming {
namespace {

// Both tests are needed: a null handle is not None, so is_none alone would let it through.
bool given(py::handle obj) { return obj && !obj.is_none(); }

/// A Python object is a Qt widget when it is an instance of the Qt binding's QWidget. Nobody can
/// hold such an object unless the binding module is already loaded, so it is not imported here.
bool isPythonQtWidget(py::handle obj)
{
    py::dict modules = py::module_::import("sys").attr("modules");
    if (!modules.contains("PySide6.QtWidgets"))
        return false;
    py::object widgetsModule = modules["PySide6.QtWidgets"];
    // Python allows None as an entry in sys.modules, to block an import, so a present key does not
    // prove a loaded module.
    if (widgetsModule.is_none())
        return false;
    py::object widgetClass = pyAttrOrNone(widgetsModule, "QWidget");
    return !widgetClass.is_none() && py::isinstance(obj, widgetClass);
}

/// The context carried by `widget` or its nearest parent widget that carries one. GIL held.
py::object contextOfWidget(QWidget* widget, py::handle appContext)
{
    if (given(appContext))
        return py::reinterpret_borrow<py::object>(appContext);
    // A carrier whose context is None does not stop the search. It ends at a widget without a
    // parent, or at a parent that is no QWidget, for which qobject_cast gives null.
    for (QWidget* current = widget; current; current = qobject_cast<QWidget*>(current->parent())) {
        // A cast sideways: AppContextCarrier is no base of QWidget, so only dynamic_cast can find
        // it in the object's real type.
        if (auto* carrier = dynamic_cast<AppContextCarrier*>(current)) {
            auto context = py::reinterpret_borrow<py::object>(carrier->appContext());
            if (given(context))
                return context;
        }
    }
    return py::none();
}

/// The same walk over Python objects. GIL held.
py::object contextOfObject(py::handle widget, py::handle appContext)
{
    if (given(appContext))
        return py::reinterpret_borrow<py::object>(appContext);
    py::object current = py::reinterpret_borrow<py::object>(widget ? widget : py::none());
    while (!current.is_none()) {
        py::object context = pyAttrOrNone(current, "app_context");
        if (!context.is_none())
            return context;
        py::object parent = pyAttrOrNone(current, "parent");
        // Qt's parent is a method. An object that keeps a plain value under that name ends the
        // search.
        if (parent.is_none() || !PyCallable_Check(parent.ptr()))
            break;
        py::object next = parent();
        // Only parents are tested; the starting object may be of any type. A top-level widget's
        // parent() gives None, which is no widget, so the loop ends here.
        if (!isPythonQtWidget(next))
            break;
        current = next;
    }
    return py::none();
}

/// Asks the host's theme manager. An empty result means the host decided nothing.
QString themeFromHost(py::handle context)
{
    // An exception from the host counts as no decision, so a broken theme manager leads to the
    // palette's theme and not to an error in the caller.
    try {
        py::object manager = context.attr("get_component")("theme_manager");
        if (manager.is_none())
            return {};
        py::object name = py::none();
        if (py::hasattr(manager, "get_current_theme"))
            name = manager.attr("get_current_theme")();
        else if (py::hasattr(manager, "current_theme"))
            name = manager.attr("current_theme");
        if (!pyTruthy(name))
            return {};
        const QString text = QString::fromStdString(py::str(name).cast<std::string>());
        // A search within the lowered name: "Solarized Light" gives the light theme, "Nord" the
        // dark one.
        return text.toLower().contains(kLightTheme) ? QString(kLightTheme) : QString(kDarkTheme);
    } catch (const py::error_already_set&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

QString resolveWithContext(const py::object& context)
{
    if (!context.is_none()) {
        const QString fromHost = themeFromHost(context);
        if (!fromHost.isEmpty())
            return fromHost;
    }
    return paletteThemeId();
}

/// The host style sheet joined with the extra rules, or None when the host offers none.
py::object hostStyleSheet(py::handle context)
{
    py::object manager = context.attr("get_component")("theme_manager");
    if (!pyTruthy(manager))
        return py::none();
    py::object sheet = manager.attr("get_theme_stylesheet")();
    if (!pyTruthy(sheet))
        return py::none();
    // Joined as Python joins it, so a value that is not text fails here and changes nothing.
    py::str extra(extraWidgetQss().toStdString());
    // Returns a new reference, or null with the Python error set. error_already_set picks that
    // error up, and the steal below takes over the reference without counting it twice.
    PyObject* joined = PyNumber_Add(sheet.ptr(), extra.ptr());
    if (!joined)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(joined);
}

} // namespace

QString paletteThemeId()
{
    // A palette needs a GUI application. Before one exists, or under a plain QCoreApplication, the
    // answer is dark.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QString(kDarkTheme);
    // HSL lightness from 0 to 255; for a grey it equals the channel value, so a window of (240,
    // 240, 240) gives 240. A value equal to the threshold counts as light.
    const int lightness = QGuiApplication::palette().color(QPalette::Window).lightness();
    return lightness >= kLightPaletteThreshold ? QString(kLightTheme) : QString(kDarkTheme);
}

QString resolveThemeId(QWidget* widget, py::handle appContext)
{
    if (!pythonAvailable())
        return paletteThemeId();
    py::gil_scoped_acquire gil;
    return resolveWithContext(contextOfWidget(widget, appContext));
}

QString resolveThemeIdFromObject(py::handle widget, py::handle appContext)
{
    return resolveWithContext(contextOfObject(widget, appContext));
}

bool isLightTheme(QWidget* widget, py::handle appContext)
{
    return resolveThemeId(widget, appContext) == kLightTheme;
}

void applyOrvaneStylesheet(QWidget* widget, py::handle appContext)
{
    if (!widget || !pythonAvailable())
        return;
    // Declared before the Python objects, so it is destroyed after them and their references are
    // dropped with the GIL still held.
    py::gil_scoped_acquire gil;
    py::object context = contextOfWidget(widget, appContext);
    if (context.is_none())
        return;
    try {
        py::object sheet = hostStyleSheet(context);
        // Adding can yield a non-text result when the sheet's type defines its own addition; only
        // a str goes on to Qt.
        if (sheet.is_none() || !PyUnicode_Check(sheet.ptr()))
            return;
        // Replaces the style sheet set on this widget before. When anything above fails, the old
        // one stays.
        widget->setStyleSheet(QString::fromStdString(sheet.cast<std::string>()));
    } catch (const py::error_already_set&) {
    } catch (const std::exception&) {
    }
}

void applyOrvaneStylesheetToObject(py::handle widget, py::handle appContext)
{
    py::object context = contextOfObject(widget, appContext);
    if (context.is_none())
        return;
    try {
        py::object sheet = hostStyleSheet(context);
        // The sheet goes to the Python method unconverted, and an exception the method raises is
        // dropped like one from the host.
        if (!sheet.is_none())
            widget.attr("setStyleSheet")(sheet);
    } catch (const py::error_already_set&) {
    } catch (const std::exception&) {
    }
}

QString extraWidgetQss()
{
    // Added after the host's rules, so it wins over an equally specific QGraphicsView rule there.
    // The leading line feed keeps it off the host's last line.
    return QStringLiteral("\nQGraphicsView {\n    background-color: transparent;\n    border: none;\n}\n");
}

} // namespace plexora::theming
