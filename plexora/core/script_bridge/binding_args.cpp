#include "core/script_bridge/binding_args.hpp"

#include "support/py_convert.hpp"
#include "support/py_errors.hpp"

namespace py = pybind11;

namespace plexora::script_bridge::bindings {
namespace {

[[noreturn]] void refuse(py::handle value, const char* name, const char* expected)
{
    raise(PyExc_TypeError, std::string("argument '") + name + "' must be " + expected + ", not " + pyTypeName(value));
}

} // namespace

std::string argText(py::handle value, const char* name)
{
    if (!PyUnicode_Check(value.ptr()))
        refuse(value, name, "str");
    return value.cast<std::string>();
}

std::optional<std::string> argOptionalText(py::handle value, const char* name)
{
    if (value.is_none())
        return std::nullopt;
    if (!PyUnicode_Check(value.ptr()))
        refuse(value, name, "str or None");
    return value.cast<std::string>();
}

Json argDict(py::handle value, const char* name)
{
    if (!PyDict_Check(value.ptr()))
        refuse(value, name, "dict");
    return jsonFromPython(value);
}

std::optional<Json> argOptionalDict(py::handle value, const char* name)
{
    if (value.is_none())
        return std::nullopt;
    if (!PyDict_Check(value.ptr()))
        refuse(value, name, "dict or None");
    return jsonFromPython(value);
}

long argInt(py::handle value, const char* name)
{
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        refuse(value, name, "int");
    return value.cast<long>();
}

bool argBool(py::handle value, const char* name)
{
    if (!PyBool_Check(value.ptr()))
        refuse(value, name, "bool");
    return value.ptr() == Py_True;
}

std::vector<std::string> argTextList(py::handle value, const char* name)
{
    if (!PyList_Check(value.ptr()))
        refuse(value, name, "list");
    std::vector<std::string> items;
    for (py::handle item : value) {
        if (!PyUnicode_Check(item.ptr()))
            refuse(item, name, "a list of str");
        items.push_back(item.cast<std::string>());
    }
    return items;
}

std::set<std::string> argTextSet(py::handle value, const char* name)
{
    if (!PyAnySet_Check(value.ptr()))
        refuse(value, name, "set");
    std::set<std::string> items;
    for (py::handle item : value) {
        if (!PyUnicode_Check(item.ptr()))
            refuse(item, name, "a set of str");
        items.insert(item.cast<std::string>());
    }
    return items;
}

py::handle argAst(py::handle value, const char* name, const char* astClass)
{
    if (!py::isinstance(value, py::module_::import("ast").attr(astClass)))
        refuse(value, name, (std::string("ast.") + astClass).c_str());
    return value;
}

py::object optionalText(const std::optional<std::string>& value)
{
    return value ? py::object(py::str(*value)) : py::object(py::none());
}

py::set textSet(const std::set<std::string>& values)
{
    py::set result;
    for (const std::string& value : values)
        result.add(py::str(value));
    return result;
}

py::list textList(const std::vector<std::string>& values)
{
    py::list result;
    for (const std::string& value : values)
        result.append(py::str(value));
    return result;
}

py::dict paramRecordToPython(const ParamRecord& record)
{
    py::dict result;
    result["name"] = record.name;
    result["kind"] = record.kind;
    result["has_default"] = record.hasDefault;
    return result;
}

ParamRecord paramRecordFromPython(const Json& meta)
{
    const Json* hasDefault = findKey(meta, "has_default");
    return {textOr(meta, "name", ""), textOr(meta, "kind", ""), hasDefault && isTruthy(*hasDefault), {}};
}

py::dict uiParamToPython(const UiParam& record)
{
    py::dict result;
    result["node_id"] = record.nodeId;
    result["annotation"] = record.annotation;
    result["default_repr"] = record.defaultRepr;
    return result;
}

py::dict groupToPython(const IfElseGroup& group)
{
    py::dict branches;
    for (size_t i = 0; i < group.branches.size(); ++i)
        branches[py::int_(i)] = textList(group.branches[i]);
    py::dict result;
    result["ifelse_id"] = group.ifelseId;
    result["unpack_id"] = optionalText(group.unpackId);
    result["merge_id"] = optionalText(group.mergeId);
    result["statements"] = textList(group.statements);
    result["branches"] = branches;
    result["absorbed"] = textSet(group.absorbed);
    return result;
}

} // namespace plexora::script_bridge::bindings
