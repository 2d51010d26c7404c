#include "core/library_binder/node_class.hpp"
#include "support/qt_text.hpp"

namespace py = pybind11;

namespace plexora::binder {
namespace {

// The class member that marks a class made by makeNodeClass; its value is one object of this
// process, so no other class (however like a node class it looks) passes for one.
constexpr const char* kMarkAttribute = "_plexora_node_class_mark";
constexpr const char* kFormerPortNames = "former_port_names";

py::handle generatedMark()
{
    // Constant-initialised, so no guard; callers hold the GIL and making the object runs no
    // Python code. Kept for the life of the process.
    static PyObject* mark = nullptr;
    if (!mark) {
        mark = PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&PyBaseObject_Type));
        if (!mark)
            throw py::error_already_set();
    }
    return mark;
}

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
    members["filled_with_none"] = spec.filledWithNone;
    members["function_body"] = builtins.attr("staticmethod")(spec.functionBody);
    if (!spec.formerPortNames.empty())
        members[kFormerPortNames] = spec.formerPortNames;
    members[kMarkAttribute] = generatedMark();
    return builtins.attr("type")(spec.className, py::tuple(), members);
}

std::optional<callable::CallableRecord> recordFromNodeClass(py::handle nodeClass)
{
    if (!PyType_Check(nodeClass.ptr()))
        return std::nullopt;
    PyObject* ownMembers = reinterpret_cast<PyTypeObject*>(nodeClass.ptr())->tp_dict;
    if (PyDict_GetItemString(ownMembers, kMarkAttribute) != generatedMark().ptr())
        return std::nullopt;
    callable::CallableRecord record;
    record.identifier = qtText(nodeClass.attr("__identifier__"));
    record.nodeName = qtText(nodeClass.attr("NODE_NAME"));
    record.className = qtText(nodeClass.attr("__name__"));
    record.function = nodeClass.attr("function_body");
    record.info = qtText(nodeClass.attr("info_text"));
    for (py::handle name : py::tuple(nodeClass.attr("filled_with_none")))
        record.filledWithNone << qtText(name);
    const py::object doc = nodeClass.attr("__dict__").attr("get")("__doc__");
    if (py::isinstance<py::str>(doc))
        record.description = qtText(doc);
    const py::object former = nodeClass.attr("__dict__").attr("get")(kFormerPortNames);
    if (PyDict_Check(former.ptr()))
        for (auto [stored, now] : py::reinterpret_borrow<py::dict>(former))
            if (PyUnicode_Check(stored.ptr()) && PyUnicode_Check(now.ptr()))
                record.formerInputNames[qtText(stored)] = qtText(now);
    return record;
}

} // namespace plexora::binder
