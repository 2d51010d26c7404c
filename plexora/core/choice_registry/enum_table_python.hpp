#pragma once
// How an enumeration table (enum_table.hpp) becomes its module's Python face:
//   - each enumeration a genuine enum.IntEnum / enum.Enum subclass whose home module is the
//     module being initialised (so a cache can restore it by module and class name); a member
//     whose value repeats an earlier one becomes an alias of it;
//   - the map, a dict from (function name, parameter name) to the class, in row order;
//   - `get_<lib>_enum_annotation(func_name, param_name)` and `has_<lib>_enum_annotation(...)`,
//     exact-match lookups on that dict that refuse non-text arguments;
//   - `__all__`: the classes, the map, then the two lookups.
// Built once at module initialisation; nothing changes the classes or the map afterwards.
//
// Header-only, for the table modules' bindings. Needs the GIL.

#include <pybind11/pybind11.h>

#include "core/choice_registry/enum_table.hpp"
#include "core/choice_registry/python_function.hpp"

namespace plexora::choices {

/// Builds the Python face of `table` in module `m` (see the file comment); returns the map.
inline pybind11::dict defineEnumTable(pybind11::module_& m, const EnumTable& table)
{
    namespace py = pybind11;
    m.doc() = table.moduleDoc;
    py::object moduleName = m.attr("__name__");
    py::module_ enumModule = py::module_::import("enum");

    py::list exports;
    py::dict classes;
    for (const EnumDefinition& definition : table.enums) {
        py::list members;
        for (const EnumMember& member : definition.members) {
            py::object value = member.text ? py::object(py::str(member.text)) : py::object(py::int_(member.number));
            members.append(py::make_tuple(member.name, value));
        }
        py::object base = enumModule.attr(definition.integer ? "IntEnum" : "Enum");
        py::object cls = base(definition.className, members, py::arg("module") = moduleName,
                              py::arg("qualname") = definition.className);
        cls.attr("__doc__") = py::str(definition.doc);
        m.attr(definition.className) = cls;
        classes[definition.className] = cls;
        exports.append(definition.className);
    }

    py::dict map;
    for (const MapRow& row : table.rows)
        map[py::make_tuple(row.function, row.parameter)] = classes[row.enumClass];
    m.attr(table.face.mapName) = map;
    exports.append(table.face.mapName);

    const auto lookup = [map](py::object funcName, py::object paramName) -> py::object {
        requireText(funcName, "func_name");
        requireText(paramName, "param_name");
        PyObject* found = PyDict_GetItemWithError(map.ptr(), py::make_tuple(funcName, paramName).ptr());
        if (!found && PyErr_Occurred())
            throw py::error_already_set();
        return found ? py::reinterpret_borrow<py::object>(found) : py::object(py::none());
    };
    const std::initializer_list<PyParam> params{{"func_name", "str"}, {"param_name", "str"}};
    definePythonFunction(m, table.face.getName, params, "Optional[type]", table.face.getDoc,
                         py::cpp_function(lookup));
    const auto contains = [map](py::object funcName, py::object paramName) {
        requireText(funcName, "func_name");
        requireText(paramName, "param_name");
        const int found = PyDict_Contains(map.ptr(), py::make_tuple(funcName, paramName).ptr());
        if (found < 0)
            throw py::error_already_set();
        return found == 1;
    };
    definePythonFunction(m, table.face.hasName, params, "bool", table.face.hasDoc, py::cpp_function(contains));
    exports.append(table.face.getName);
    exports.append(table.face.hasName);
    m.attr("__all__") = exports;
    return map;
}

} // namespace plexora::choices
