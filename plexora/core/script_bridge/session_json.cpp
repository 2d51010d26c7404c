#include "core/script_bridge/session_json.hpp"


namespace py = pybind11;

namespace plexora::script_bridge {

Json jsonFromPython(py::handle value)
{
    if (value.is_none())
        return nullptr;
    if (PyBool_Check(value.ptr()))
        return value.ptr() == Py_True;
    if (PyLong_Check(value.ptr())) {
        int overflow = 0;
        const long long small = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        if (overflow == 0)
            return small;
        if (overflow > 0) {
            const unsigned long long big = PyLong_AsUnsignedLongLong(value.ptr());
            if (!PyErr_Occurred())
                return big;
            PyErr_Clear();
        }
        return PyLong_AsDouble(value.ptr());
    }
    if (PyFloat_Check(value.ptr()))
        return PyFloat_AsDouble(value.ptr());
    if (PyUnicode_Check(value.ptr()))
        return value.cast<std::string>();
    if (PyDict_Check(value.ptr())) {
        Json object = Json::object();
        for (auto item : py::reinterpret_borrow<py::dict>(value)) {
            if (!PyUnicode_Check(item.first.ptr()))
                throw py::type_error("session mappings must have str keys, not "
                                     + py::str(py::type::of(item.first)).cast<std::string>());
            object[item.first.cast<std::string>()] = jsonFromPython(item.second);
        }
        return object;
    }
    if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
        Json array = Json::array();
        for (auto item : value)
            array.push_back(jsonFromPython(item));
        return array;
    }
    throw py::type_error("unsupported value in session data: "
                         + py::str(py::type::of(value)).cast<std::string>());
}

py::object jsonToPython(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return py::none();
    case Json::value_t::boolean:
        return py::bool_(value.get<bool>());
    case Json::value_t::number_integer:
        return py::int_(value.get<long long>());
    case Json::value_t::number_unsigned:
        return py::int_(value.get<unsigned long long>());
    case Json::value_t::number_float:
        return py::float_(value.get<double>());
    case Json::value_t::string:
        return py::str(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        py::list list;
        for (const auto& item : value)
            list.append(jsonToPython(item));
        return list;
    }
    case Json::value_t::object: {
        py::dict dict;
        for (const auto& [key, item] : value.items())
            dict[py::str(key)] = jsonToPython(item);
        return dict;
    }
    default:
        return py::none();
    }
}

bool isTruthy(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<long long>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<unsigned long long>() != 0;
    case Json::value_t::number_float:
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    default:
        return !value.empty();
    }
}

std::string textOf(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "None";
    if (value.is_boolean())
        return value.get<bool>() ? "True" : "False";
    if (value.is_number_integer())
        return value.dump();
    return py::str(jsonToPython(value)).cast<std::string>();
}

std::string reprOf(const Json& value)
{
    return py::repr(jsonToPython(value)).cast<std::string>();
}

const Json* findKey(const Json& record, const std::string& key)
{
    if (!record.is_object())
        return nullptr;
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

const Json* findTruthy(const Json& record, const std::string& key)
{
    const Json* value = findKey(record, key);
    return value && isTruthy(*value) ? value : nullptr;
}

const Json& customOf(const Json& record)
{
    static const Json empty = Json::object();
    const Json* custom = findTruthy(record, "custom");
    if (!custom)
        return empty;
    if (!custom->is_object())
        throw py::type_error("node property 'custom' must be a mapping");
    return *custom;
}

std::string textOr(const Json& record, const std::string& key, const std::string& fallback)
{
    const Json* value = findKey(record, key);
    return value ? textOf(*value) : fallback;
}

std::string truthyTextOr(const Json& record, const std::string& key, const std::string& fallback)
{
    const Json* value = findTruthy(record, key);
    return value ? textOf(*value) : fallback;
}

} // namespace plexora::script_bridge
