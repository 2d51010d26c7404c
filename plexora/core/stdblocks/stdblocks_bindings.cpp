// Python face of the built-in nodes module: importing it runs the set-up (canvas adaptation and
// the connected-ports filter). The node classes stay C++; Python sees their identities and the
// pure helpers other modules and tests rely on.

#include <pybind11/pybind11.h>

#include "core/stdblocks/branch_ports.hpp"
#include "core/stdblocks/button_row.hpp"
#include "core/stdblocks/image_display_node.hpp"
#include "core/stdblocks/stdblocks.hpp"
#include "core/stdblocks/var_node.hpp"

namespace py = pybind11;
using namespace plexora::stdblocks;

// Each helper here is a thin shell over a C++ function: text comes in as std::string, is turned
// into a QString for the call, and goes back as a Python str.
PYBIND11_MODULE(stdblocks, m)
{
    m.doc() = "The built-in nodes of the editor's canvas.";
    setUpBuiltinNodes();

    // These three are copied into Python strings once, at import. Assigning to the attribute from
    // Python leaves the C++ value as it was.
    m.attr("_PAIRED_NODE_PROP") = PairedNodeProperty.toStdString();
    m.attr("_NODE_BUTTON_ROW_QSS") = nodeButtonRowStyleSheet().toStdString();
    m.attr("_NODE_AUTORUN_QSS") = nodeAutorunStyleSheet().toStdString();

    m.def(
        "builtin_node_types",
        [] {
            py::list types;
            // The list and its dicts are built anew on each call, so a caller may change them
            // without touching the C++ table. The order of the table is kept.
            for (const BuiltinNodeType& entry : builtinNodeTypes()) {
                py::dict info;
                info["type_"] = entry.type.type().toStdString();
                info["__identifier__"] = entry.type.identifier.toStdString();
                info["NODE_NAME"] = entry.type.NODE_NAME.toStdString();
                info["class_name"] = entry.type.className.toStdString();
                // Both branches are wrapped as py::object because the conditional operator needs
                // one common type for None and str.
                info["__doc__"] = entry.description.isEmpty() ? py::object(py::none())
                                                              : py::object(py::str(entry.description.toStdString()));
                types.append(info);
            }
            return types;
        },
        "The built-in node types a user may place, in definition order: type_, __identifier__, "
        "NODE_NAME, class_name and __doc__ (None when the type has no description).");

    m.def(
        "_auto_convert", [](const std::string& text) { return autoConvert(QString::fromStdString(text)); },
        py::arg("text_value"), "The variable node's text-to-value rule.");
    m.def("_get_default_range_for_dtype", &ImageDisplay::defaultRangeForDtype, py::arg("dtype"),
          "The image display's usual (low, high) span of a dtype's values.");
    m.def(
        "_branch_port_name", [](long long index) { return branchPortName(index).toStdString(); }, py::arg("index"),
        "'branch ' and the index.");
    // The return type is spelled out because the two returns differ, an int and None, and a lambda
    // cannot deduce a common type from them.
    m.def(
        "_parse_branch_port_index",
        [](const std::string& portName) -> py::object {
            // The condition tests whether an index was found, not its value, so branch index 0
            // comes back as 0 and not as None.
            if (const auto index = parseBranchPortIndex(QString::fromStdString(portName)))
                return py::int_(*index);
            return py::none();
        },
        py::arg("port_name"), "The branch index a port name carries, or None.");
}
