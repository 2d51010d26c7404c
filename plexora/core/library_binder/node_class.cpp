#include "core/library_binder/node_class.hpp"

namespace py = pybind11;

namespace plexora::binder {
namespace {

QString qtext(py::handle text) { return QString::fromStdString(py::str(text).cast<std::string>()); }

} // namespace

py::object makeNodeClass(const NodeClassSpec& spec)
{
    const py::module_ builtins = py::module_::import("builtins");
    py::dict members;
    members["__module__"] = spec.module;
    members["__doc__"] = spec.doc;
    members["__identifier__"] = spec.identifier;
    members["NODE_NAME"] = spec.nodeName;
    members["type_"] = spec.identifier + py::str(".") + spec.className;
    members["info_text"] = spec.info;
    members["function_body"] = builtins.attr("staticmethod")(spec.functionBody);
    return builtins.attr("type")(spec.className, py::tuple(), members);
}

std::optional<callable::CallableRecord> recordFromNodeClass(py::handle nodeClass)
{
    if (!PyType_Check(nodeClass.ptr()))
        return std::nullopt;
    for (const char* member : {"__identifier__", "NODE_NAME", "info_text", "function_body"})
        if (!py::hasattr(nodeClass, member))
            return std::nullopt;
    callable::CallableRecord record;
    record.identifier = qtext(nodeClass.attr("__identifier__"));
    record.nodeName = qtext(nodeClass.attr("NODE_NAME"));
    record.className = qtext(nodeClass.attr("__name__"));
    record.function = nodeClass.attr("function_body");
    record.info = qtext(nodeClass.attr("info_text"));
    const py::object doc = nodeClass.attr("__dict__").attr("get")("__doc__");
    if (py::isinstance<py::str>(doc))
        record.description = qtext(doc);
    return record;
}

} // namespace plexora::binder
