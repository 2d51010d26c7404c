/*
 * Converts session data between Python values and the JSON model, and reads fields out of node
 * records. jsonFromPython checks types, key types, nesting and text on the way in, and
 * jsonToPython rebuilds Python objects on the way out. Integers that fit no 64-bit type travel as
 * binary values holding their decimal digits, so the functions that test, print or rebuild a value
 * have a case for that form. The record lookups build on findKey and findTruthy, which differ in
 * how they treat empty values. Python objects are touched throughout, so the GIL must be held.
 */
#include "core/script_bridge/session_json.hpp"

#include <utility>
#include <vector>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

/// Where a value sits, for error messages: "session", then keys and indexes ("session['nodes'][0]").
std::string childPlace(const std::string& place, const std::string& key)
{
    return place + "[" + py::repr(py::str(key)).cast<std::string>() + "]";
}

// Keeps the decimal digits, with any minus sign, as bytes: 2**64 becomes the 20 characters
// "18446744073709551616".
Json bigInteger(py::handle value)
{
    const std::string digits = py::str(value).cast<std::string>();
    return Json::binary(Json::binary_t::container_type(digits.begin(), digits.end()));
}

Json convertValue(py::handle value, const std::string& place, int depth)
{
    if (value.is_none())
        return nullptr;
    // Must come before the integer test: bool is a subclass of int, so True would otherwise be
    // stored as 1.
    if (PyBool_Check(value.ptr()))
        return value.ptr() == Py_True;
    if (PyLong_Check(value.ptr())) {
        int overflow = 0;
        const long long small = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        // -1 is both a valid result and the error mark, so only a pending Python error tells them
        // apart.
        if (overflow == 0 && !(small == -1 && PyErr_Occurred()))
            return small;
        PyErr_Clear();
        // Values from 2**63 to 2**64-1 still fit unsigned. Larger ones raise OverflowError, which
        // is cleared before falling through to the digit form; values below -2**63 go there
        // directly.
        if (overflow > 0) {
            const unsigned long long big = PyLong_AsUnsignedLongLong(value.ptr());
            if (!PyErr_Occurred())
                return big;
            PyErr_Clear();
        }
        return bigInteger(value);
    }
    if (PyFloat_Check(value.ptr()))
        return PyFloat_AsDouble(value.ptr());
    if (PyUnicode_Check(value.ptr()))
        return textFromPython(value, place);
    const bool mapping = PyDict_Check(value.ptr());
    // Tuples are accepted but stored as arrays, so they come back from jsonToPython as lists.
    if (!mapping && !PyList_Check(value.ptr()) && !PyTuple_Check(value.ptr()))
        throw py::type_error("unsupported value in session data: " + py::str(py::type::of(value)).cast<std::string>());
    // Only containers are checked, the outermost counting as level 1. The limit also ends the
    // recursion for a list that contains itself.
    if (depth > kMaxValueNesting)
        throw py::value_error("session data nests lists and mappings more than " + std::to_string(kMaxValueNesting)
                              + " levels deep (at " + place + ")");
    if (mapping) {
        Json object = Json::object();
        for (auto item : py::reinterpret_borrow<py::dict>(value)) {
            // Checked before textFromPython, which expects a str object.
            if (!PyUnicode_Check(item.first.ptr()))
                throw py::type_error("session mappings must have str keys, not "
                                     + py::str(py::type::of(item.first)).cast<std::string>());
            const std::string key = textFromPython(item.first, "a key in " + place);
            object[key] = convertValue(item.second, childPlace(place, key), depth + 1);
        }
        return object;
    }
    Json array = Json::array();
    std::size_t index = 0;
    for (auto item : value)
        array.push_back(convertValue(item, place + "[" + std::to_string(index++) + "]", depth + 1));
    return array;
}

} // namespace

Json jsonFromPython(py::handle value)
{
    return convertValue(value, "session", 1);
}

std::string textFromPython(py::handle text, const std::string& where)
{
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!data) {
        // Drops Python's own encoding error so that the ValueError naming the place is the one
        // raised.
        PyErr_Clear();
        throw py::value_error("the text of " + where + " is not valid Unicode: it holds a lone surrogate");
    }
    // The buffer belongs to the Python string, so it is copied; the explicit size keeps text after
    // an embedded NUL.
    return std::string(data, static_cast<std::size_t>(size));
}

bool isBigInteger(const Json& value)
{
    // Holds because convertValue creates binary values for oversized integers only. Storing real
    // bytes in this model would break it.
    return value.is_binary();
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
    case Json::value_t::binary: {
        const auto& digits = value.get_binary();
        // PyLong_FromString returns a new reference, which steal takes over without raising the
        // count again.
        return py::reinterpret_steal<py::object>(
            PyLong_FromString(std::string(digits.begin(), digits.end()).c_str(), nullptr, 10));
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
        // As in Python, -0.0 is false and NaN is true.
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case Json::value_t::binary:
        return true; // a big integer is never 0
    default:
        // Strings are handled above, so this serves arrays and objects: false when empty, whatever
        // their elements are.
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
    // Also true for unsigned numbers, so both integer forms print as plain digits. Floats and
    // containers go through Python's str below, which writes 1.0 as "1.0".
    if (value.is_number_integer())
        return value.dump();
    if (value.is_binary())
        return std::string(value.get_binary().begin(), value.get_binary().end());
    return py::str(jsonToPython(value)).cast<std::string>();
}

std::string reprOf(const Json& value)
{
    // Measures nesting with an explicit stack, so a value that is too deep is refused before the
    // recursive jsonToPython and repr run on it. For [[1]] the outer list has depth 1 and the
    // inner one 2; the number is skipped.
    std::vector<std::pair<const Json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured())
            continue;
        if (depth > kMaxLiteralNesting)
            throw py::value_error("a value nests lists or mappings more than " + std::to_string(kMaxLiteralNesting)
                                  + " levels deep, deeper than a script can hold");
        for (const Json& child : *current)
            pending.emplace_back(&child, depth + 1);
    }
    return py::repr(jsonToPython(value)).cast<std::string>();
}

const Json* findKey(const Json& record, const std::string& key)
{
    if (!record.is_object())
        return nullptr;
    auto it = record.find(key);
    // The pointer leads into the record itself and is valid only while that record lives
    // unchanged.
    return it == record.end() ? nullptr : &*it;
}

const Json* findTruthy(const Json& record, const std::string& key)
{
    const Json* value = findKey(record, key);
    // A missing key, null, 0, "" and an empty container all give nullptr, so callers cannot tell
    // them apart.
    return value && isTruthy(*value) ? value : nullptr;
}

const Json& customOf(const Json& record)
{
    // Static, so the returned reference stays valid after the call.
    static const Json empty = Json::object();
    const Json* custom = findTruthy(record, "custom");
    if (!custom)
        return empty;
    // Reached for truthy values only: null or [] reads as an empty mapping, while a non-empty
    // string raises.
    if (!custom->is_object())
        throw py::type_error("node property 'custom' must be a mapping");
    return *custom;
}

std::string textOr(const Json& record, const std::string& key, const std::string& fallback)
{
    const Json* value = findKey(record, key);
    // The fallback covers a missing key only; a stored null gives "None" and a stored "" stays
    // empty.
    return value ? textOf(*value) : fallback;
}

std::string truthyTextOr(const Json& record, const std::string& key, const std::string& fallback)
{
    const Json* value = findTruthy(record, key);
    // Here a stored null, "" or 0 gives the fallback too.
    return value ? textOf(*value) : fallback;
}

} // namespace plexora::script_bridge
