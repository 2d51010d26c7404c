/*
 * Converts Python nodes and edges into NodeInput and EdgeInput records. The list functions call
 * the per-record ones, which fetch fields through getOr and pass each to the converter for its
 * kind: text, size, coordinate, port list or port position. Exact built-in types take a direct
 * route, and other objects go through their own Python methods, so overridden behaviour is
 * respected. A Python error that is not handled here leaves as a C++ exception, and no partial
 * result is returned.
 */
#include "core/tiered_layout/python_payload.hpp"

#include "support/py_convert.hpp"

namespace py = pybind11;

namespace plexora::layout {

namespace {

// mapping.get(key, fallback), straight from the dict for plain dicts.
py::object getOr(py::handle mapping, const char* key, py::handle fallback = py::none())
{
    // The lookup yields a borrowed reference, or null for a missing key, so reinterpret_borrow
    // takes a reference of its own. The fallback replaces a missing key only; a stored None comes
    // back as None.
    if (PyDict_CheckExact(mapping.ptr())) {
        PyObject* value = PyDict_GetItemString(mapping.ptr(), key);
        return py::reinterpret_borrow<py::object>(value ? value : fallback.ptr());
    }
    return mapping.attr("get")(key, fallback);
}

// Only None means absent here, so a coordinate of 0 survives, whereas sizeFrom treats 0 as absent.
std::optional<double> optionalFloat(py::handle value)
{
    if (value.is_none())
        return std::nullopt;
    return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

// Falsy (none, 0, "", ...) gives none, anything else float(value).
std::optional<double> sizeFrom(py::handle value)
{
    if (!pyTruthy(value))
        return std::nullopt;
    return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

bool isMapping(py::handle value)
{
    // The reference is released on purpose and held for the life of the process, so no static
    // destructor touches a Python object after the interpreter has shut down.
    static py::handle mappingType =
        py::object(py::module_::import("collections.abc").attr("Mapping")).release();
    const int mapping = PyObject_IsInstance(value.ptr(), mappingType.ptr());
    // A negative result means that the check itself raised, and the pending Python error has to be
    // thrown on.
    if (mapping < 0)
        throw py::error_already_set();
    return mapping == 1;
}

}  // namespace

std::string textForm(py::handle value)
{
    // A subclass of str fails the exact check and goes through str(), so its own conversion
    // applies.
    if (PyUnicode_CheckExact(value.ptr()))
        return value.cast<std::string>();
    return pyStr(value);
}

py::list toList(py::handle iterable, const char* what)
{
    // An exact list is returned as the same object, not a copy, so later changes to it are visible
    // to both sides.
    if (PyList_CheckExact(iterable.ptr()))
        return py::reinterpret_borrow<py::list>(iterable);
    try {
        return py::list(py::reinterpret_borrow<py::object>(iterable));
    } catch (py::error_already_set& error) {
        // Also catches a TypeError raised while the iterable is being consumed; other errors keep
        // their type and message.
        if (error.matches(PyExc_TypeError))
            throw py::type_error(std::string(what) + " must be an iterable of mappings, not " +
                                 Py_TYPE(iterable.ptr())->tp_name);
        throw;
    }
}

PortsInput portsFromPython(py::handle raw)
{
    if (raw.is_none())
        return PortsInput::none();
    // True therefore means one port and False none.
    if (PyLong_Check(raw.ptr())) {  // bool included
        int overflow = 0;
        const long long count = PyLong_AsLongLongAndOverflow(raw.ptr(), &overflow);
        // A count too large for 64 bits raises, while one too far below zero becomes 0, which like
        // other non-positive counts means no ports.
        if (overflow > 0)
            throw py::value_error("port count " + pyRepr(raw) + " is too large");
        return PortsInput::ofCount(overflow < 0 ? 0 : count);
    }
    std::vector<PortEntry> entries;
    for (py::handle entry : raw) {
        if (isMapping(entry)) {
            PortEntry port;
            const py::object id = getOr(entry, "id");
            if (pyTruthy(id))
                port.id = textForm(id);
            const auto spec = py::reinterpret_borrow<py::object>(entry);
            // Tests for presence, not truth: an offset of 0 is used, and an explicit None reaches
            // float() and raises TypeError.
            if (spec.contains("offset"))
                port.offset = py::float_(spec["offset"]).cast<double>();
            entries.push_back(std::move(port));
        } else {
            // An entry that is not a mapping is taken as the offset itself, with the id left empty
            // so that one is generated.
            const auto offset = py::float_(py::reinterpret_borrow<py::object>(entry));
            entries.push_back({std::string(), offset.cast<double>()});
        }
    }
    return PortsInput::ofEntries(std::move(entries));
}

// The text "2" and the number 2.7 both give 2, while None makes int() raise TypeError and gives no
// position.
std::optional<std::int64_t> portPositionFromPython(py::handle value)
{
    static py::handle intType = py::object(py::module_::import("builtins").attr("int")).release();
    py::object number;
    try {
        number = intType(value);
    } catch (py::error_already_set& error) {
        if (error.matches(PyExc_TypeError) || error.matches(PyExc_ValueError))
            return std::nullopt;
        throw;
    }
    int overflow = 0;
    const long long position = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    return overflow != 0 ? -1 : position;
}

NodeInput nodeFromPython(py::handle mapping)
{
    NodeInput node;
    // Subscripting makes the id mandatory, unlike the getOr lookups below, which tolerate a
    // missing key.
    node.id = textForm(py::reinterpret_borrow<py::object>(mapping)["id"]);
    node.width = sizeFrom(getOr(mapping, "width"));
    node.height = sizeFrom(getOr(mapping, "height"));
    node.x = optionalFloat(getOr(mapping, "x"));
    node.y = optionalFloat(getOr(mapping, "y"));
    node.input_ports = portsFromPython(getOr(mapping, "input_ports"));
    node.output_ports = portsFromPython(getOr(mapping, "output_ports"));
    return node;
}

EdgeInput edgeFromPython(py::handle mapping)
{
    EdgeInput edge;
    const py::object id = getOr(mapping, "id");
    if (pyTruthy(id))
        edge.id = textForm(id);
    // A missing key gives an empty id, but an explicit None becomes the text "None".
    edge.source = textForm(getOr(mapping, "source", py::str("")));
    edge.target = textForm(getOr(mapping, "target", py::str("")));
    edge.source_port = portPositionFromPython(getOr(mapping, "source_port"));
    edge.target_port = portPositionFromPython(getOr(mapping, "target_port"));
    return edge;
}

std::vector<NodeInput> nodesFromPython(const py::list& nodes)
{
    std::vector<NodeInput> result;
    result.reserve(nodes.size());
    for (py::handle node : nodes)
        result.push_back(nodeFromPython(node));
    return result;
}

// Order must be kept, because an edge without an id is named after its position in the sequence.
std::vector<EdgeInput> edgesFromPython(const py::list& edges)
{
    std::vector<EdgeInput> result;
    result.reserve(edges.size());
    for (py::handle edge : edges)
        result.push_back(edgeFromPython(edge));
    return result;
}

}  // namespace plexora::layout
