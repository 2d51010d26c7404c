// Python face of the function node module: loading it runs the module set-up (canvas adaptations,
// Qt message filter, badge icons); the naming, enumeration and sizing helpers and the node type
// factory are exposed under the names other modules use.

#include "core/callableblock/callable_type.hpp"
#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/module_setup.hpp"
#include "core/callableblock/port_naming.hpp"
#include "core/callableblock/widget_alignment.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;
using namespace plexora::callable;

namespace {

// QSet yields its names in no fixed order; sorting them first makes the insertion order the same
// on every load. An empty set gives an empty frozenset.
py::frozenset frozenOf(const QSet<QString>& names)
{
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    // pybind11's frozenset wrapper has no add, so the names are gathered in a set and frozen at
    // the end.
    py::set items;
    for (const QString& name : sorted)
        items.add(py::str(name.toStdString()));
    return py::frozenset(items);
}

// The type string joins identifier and class name with a dot: "a.b" and "C" give "a.b.C". Under
// "function_body" goes the callable object itself, not its source text, so the dict keeps the
// callable alive.
py::dict recordToDict(const CallableRecord& record)
{
    py::dict info;
    info["class_name"] = record.className.toStdString();
    info["__identifier__"] = record.identifier.toStdString();
    info["NODE_NAME"] = record.nodeName.toStdString();
    info["type_"] = (record.identifier + QLatin1Char('.') + record.className).toStdString();
    info["function_body"] = record.function;
    return info;
}

/// None, or text; anything else is refused with a TypeError.
std::optional<QString> optionalText(const py::object& value, const char* what)
{
    if (value.is_none())
        return std::nullopt;
    // Checked before the cast, because pybind11's std::string conversion also accepts bytes. An
    // empty str passes and stays distinct from None, which becomes nullopt.
    if (!py::isinstance<py::str>(value))
        throw py::type_error(std::string(what) + " must be a str or None");
    return QString::fromStdString(value.cast<std::string>());
}

} // namespace

PYBIND11_MODULE(callableblock, m)
{
    m.doc() = "The function node: a canvas node per Python callable.";
    // An exception thrown here or below makes the import fail: PYBIND11_MODULE turns it into an
    // ImportError.
    setUpCallableModule();

    const StatusBadges& badges = statusBadges();
    m.attr("_CURRENT_DIR") = moduleDirectory().toStdString();
    m.attr("_ERROR_ICON_PATH") = badges.errorIcon.toStdString();
    m.attr("_VALID_ICON_PATH") = badges.validIcon.toStdString();
    m.attr("_STALE_ICON_PATH") = badges.staleIcon.toStdString();
    // Both sets are copied at load, so Python sees a snapshot that cannot be changed from its
    // side.
    m.attr("_UNPAIRED_NODE_WIDGETS") = frozenOf(unpairedNodeWidgets());
    m.attr("_SKIP_ALIGNMENT_NODE_TYPES") = frozenOf(skipAlignmentNodeTypes());
    m.attr("BASE_IDENTIFIER") = "base.func.node";
    m.attr("BASE_NODE_NAME") = "CallableBlock";

    // Both optional texts are checked while the arguments are evaluated, before createFromFunction
    // runs, so a wrong type raises TypeError without a node type being made.
    m.def("create_from_function",
          [](py::object func, py::object node_name, py::object identifier) {
              return recordToDict(createFromFunction(std::move(func), optionalText(node_name, "node_name"),
                                                     optionalText(identifier, "identifier")));
          },
          py::arg("func"), py::arg("node_name") = py::none(), py::arg("identifier") = py::none(),
          "The node type made from a function: class name, identifier, display name, type string.");
    m.def("_widget_name_for_input_port",
          [](const std::string& name) { return widgetNameForInputPort(QString::fromStdString(name)).toStdString(); });
    m.def("_sanitize_kwarg_key",
          [](const std::string& name) { return sanitizeKwargKey(QString::fromStdString(name)).toStdString(); });
    m.def("_is_enum_type", [](py::object annotation) { return isEnumType(annotation); });
    m.def("_get_enum_values", [](py::object enumClass) { return getEnumValues(enumClass); });
    m.def("_port_row_height", &portRowHeight);
}
