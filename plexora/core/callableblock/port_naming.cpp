/*
 * Derives widget names and Python keywords from port and node names, and recognises the node that
 * builds keyword arguments. A node's display name passes through varKwargKeyForNode into
 * sanitizeKwargKey, where Python's own rules shape it. The functions keep no state between calls,
 * and those that touch Python objects take the GIL themselves.
 */
#include <pybind11/pybind11.h>

#include "core/callableblock/port_naming.hpp"

#include "core/callableblock/py_tools.hpp"
#include "core/callableblock/value_protocol.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_model.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace plexora::callable {

// Callers look up the field by this result while the port keeps its bare name: addParameter adds
// port "color" but its text input as "input_color".
QString widgetNameForInputPort(const QString& portName)
{
    if (portName == QLatin1String("switch") || portName == QLatin1String("info")
        || portName == QLatin1String("control_panel") || nodegraph::NodeModel::standardNames().contains(portName))
        return QStringLiteral("input_") + portName;
    return portName;
}

bool isKwargsBuilderNode(const nodegraph::BaseNode* node)
{
    if (!node)
        return false;
    const QString type = node->type_();
    // The text tests come first, as they need neither the GIL nor the recorded values.
    if (type.contains(QLatin1String("basic.kwargs")) || type.endsWith(QLatin1String(".Kwargs")))
        return true;
    if (node->identifier().contains(QLatin1String("basic.kwargs")))
        return true;
    if (node->nodeType().className == QLatin1String("Kwargs"))
        return true;
    try {
        auto* record = dynamic_cast<ValueRecord*>(const_cast<nodegraph::BaseNode*>(node));
        const auto* rows = dynamic_cast<const KeywordRows*>(node);
        // Both interfaces are required: a node that merely outputs a dict has no keyword rows and
        // is not taken for the builder.
        if (!record || !rows)
            return false;
        py::gil_scoped_acquire gil;
        const py::dict values = record->outputValues();
        return values.contains("out") && py::isinstance<py::dict>(values["out"]);
    } catch (const std::exception&) {
        return false;
    }
}

QString sanitizeKwargKey(const QString& name)
{
    py::gil_scoped_acquire gil;
    py::str key = py::str((name.isEmpty() ? QStringLiteral("var") : name).toStdString()).attr("strip")();
    // "2nd blur-size!" becomes "2nd_blur_size_" and, once trimmed, "2nd_blur_size".
    key = py::module_::import("re").attr("sub")(R"(\W+)", "_", key).attr("strip")("_");
    if (py::len(key) == 0)
        key = py::str("var");
    // Tested after trimming, which can bring a digit to the front: "_3d" becomes "3d" and then
    // "v_3d".
    if (py::str(key[py::int_(0)]).attr("isdigit")().cast<bool>())
        key = py::str("v_") + key;
    // "class" becomes "class_var"; soft keywords such as "match" are not in kwlist and pass
    // unchanged.
    if (py::module_::import("keyword").attr("kwlist").attr("__contains__")(key).cast<bool>())
        key = key + py::str("_var");
    return QString::fromStdString(key.cast<std::string>());
}

QString varKwargKeyForNode(const nodegraph::BaseNode* node)
{
    QString name;
    if (node) {
        name = node->name();
        if (name.isEmpty()) {
            const nodegraph::PropertyValue stored = node->get_property(QStringLiteral("name"));
            if (stored.is_string())
                name = QString::fromStdString(stored.get<std::string>());
        }
    }
    return sanitizeKwargKey(name.isEmpty() ? QStringLiteral("var") : name);
}

void updateConnectedPortNames(nodegraph::BaseNode*, const QString&, const QString&)
{
    // The framework's connection records point at port objects and derive the names from them,
    // so the records follow a renamed port by themselves: there is nothing to rewrite.
}

} // namespace plexora::callable
