// Enumerations, module constants and LayoutOptions.
#include "core/tiered_layout/layout_options.hpp"
#include "core/tiered_layout/tiered_layout_bindings.hpp"

#include "support/py_convert.hpp"

#include <pybind11/operators.h>

#include <climits>
#include <initializer_list>

namespace py = pybind11;

namespace plexora::layout::bindings {

namespace {

// Created once at module initialisation and kept for the life of the process.
PyObject* g_direction = nullptr;
PyObject* g_portSide = nullptr;
PyObject* g_nodeKind = nullptr;

// A str-mixin enum.Enum whose members' values are their names.
PyObject* makeEnum(py::module_& m, const char* name, std::initializer_list<const char*> members)
{
    // Name and value are the same text, so Direction.RIGHT has the value "RIGHT". Passing bare
    // names instead would make Enum number the values itself.
    py::list pairs;
    for (const char* member : members)
        pairs.append(py::make_tuple(member, member));
    // The functional form of Enum otherwise works out the module by looking at the calling Python
    // frame, which does not suit a call coming from C++. Pickle finds the class again through its
    // module and qualname, so both are given here.
    py::object cls = py::module_::import("enum").attr("Enum")(
        name, pairs, py::arg("module") = m.attr("__name__"), py::arg("qualname") = name,
        py::arg("type") = py::module_::import("builtins").attr("str"));
    m.attr(name) = cls;
    // release() hands over the reference without decreasing its count. The pointer kept by the
    // caller therefore owns one reference of its own, and the class stays alive even if the module
    // attribute is deleted or replaced.
    return cls.release().ptr();
}

// Adds a computed attribute to a Python class that already exists, by wrapping the getter in the
// builtin property type. Reading it on an instance calls the getter with that instance as its one
// argument. Only a getter is passed, so assigning to the attribute on an instance raises
// AttributeError.
void setProperty(PyObject* cls, const char* name, py::cpp_function getter)
{
    py::handle(cls).attr(name) = py::module_::import("builtins").attr("property")(getter);
}

// Shared by the constructor and the property setter of LayoutOptions, so both accept the same
// values and raise the same errors. The only range limit is what 64 bits can hold: zero and
// negative numbers pass through unchanged.
std::int64_t toThoroughness(py::handle value)
{
    // The check accepts int and its subclasses, so True passes and is stored as 1, while the float
    // 7.0 is refused even though it is a whole number.
    if (!PyLong_Check(value.ptr()))
        throw py::type_error("thoroughness must be an integer, not " +
                             std::string(Py_TYPE(value.ptr())->tp_name));
    int overflow = 0;
    // On overflow this call returns -1 and sets the flag to 1 or -1 without raising a Python
    // error. The flag has to be tested rather than the result, because -1 is also a valid input:
    // -1 gives result -1 with flag 0, while 2**63 gives result -1 with flag 1.
    const long long result = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0)
        throw py::value_error("thoroughness " + pyRepr(value) + " is out of range");
    return result;
}

// Lists the fields under the keyword names of the constructor and in the same order. Nothing ties
// the two together, so a new option has to be added here by hand as well.
std::string optionsRepr(const LayoutOptions& o)
{
    // pyRepr works on Python objects, so strings and doubles are first wrapped as str and float
    // and come out in Python's notation rather than that of std::to_string.
    auto text = [](const std::string& s) { return pyRepr(py::str(s)); };
    auto number = [](double d) { return pyRepr(py::float_(d)); };
    return "LayoutOptions(direction=" + pyRepr(py::cast(o.direction)) +
           ", interactive=" + (o.interactive ? "True" : "False") +
           ", cycle_breaking_strategy=" + text(o.cycle_breaking_strategy) +
           ", layering_strategy=" + text(o.layering_strategy) +
           ", crossing_strategy=" + text(o.crossing_strategy) +
           ", placement_strategy=" + text(o.placement_strategy) +
           ", edge_routing=" + text(o.edge_routing) +
           ", spacing_node_node=" + number(o.spacing_node_node) +
           ", spacing_node_node_between_layers=" + number(o.spacing_node_node_between_layers) +
           ", spacing_edge_edge=" + number(o.spacing_edge_edge) +
           ", spacing_edge_node=" + number(o.spacing_edge_node) +
           ", padding_left=" + number(o.padding_left) + ", padding_top=" + number(o.padding_top) +
           ", thoroughness=" + std::to_string(o.thoroughness) + ")";
}

}  // namespace

// These three return a null handle until initTypes has run. The handle is borrowed: the reference
// belongs to the global pointer, and a caller that wants to keep the class must take its own.
py::handle directionClass() { return g_direction; }
py::handle portSideClass() { return g_portSide; }
py::handle nodeKindClass() { return g_nodeKind; }

// Fills the module in a fixed order: enums first, then constants, then LayoutOptions. The default
// Direction::Right is converted to a Python object while the constructor is being registered, not
// when it is called, so keep the enums ahead of the class.
void initTypes(py::module_& m)
{
    g_direction = makeEnum(m, "Direction", {"RIGHT", "LEFT", "DOWN", "UP"});
    g_portSide = makeEnum(m, "PortSide", {"WEST", "EAST"});
    g_nodeKind = makeEnum(m, "NodeKind", {"NORMAL", "LONG_EDGE"});
    // Both properties forward to the C++ functions that callerBox uses, so Python and the engine
    // cannot disagree about which directions are swapped or mirrored.
    setProperty(g_direction, "is_transposed",
                py::cpp_function([](Direction d) { return isTransposed(d); }));
    setProperty(g_direction, "is_reversed",
                py::cpp_function([](Direction d) { return isReversed(d); }));

    // Python receives copies of these constants. Rebinding a module attribute from Python does not
    // alter the value the C++ code works with.
    m.attr("AUTO") = std::string(kAuto);
    m.attr("DEFAULT_NODE_WIDTH") = kDefaultNodeWidth;
    m.attr("DEFAULT_NODE_HEIGHT") = kDefaultNodeHeight;
    m.attr("NETWORK_SIMPLEX_NODE_LIMIT") = kNetworkSimplexNodeLimit;

    py::class_<LayoutOptions>(m, "LayoutOptions",
                              "Layout settings; every field has a default and may be given by name.")
        .def(py::init([](Direction direction, bool interactive, std::string cycle,
                         std::string layering, std::string crossing, std::string placement,
                         std::string routing, double nodeNode, double betweenLayers,
                         double edgeEdge, double edgeNode, double paddingLeft, double paddingTop,
                         py::handle thoroughness) {
                 // The lambda's parameters are matched to the py::arg list by position alone. Five
                 // strings and then six doubles stand in a row, so swapping two neighbours in one
                 // list but not in the other still compiles and silently fills the wrong fields.
                 LayoutOptions o;
                 o.direction = direction;
                 o.interactive = interactive;
                 // The strategy names are stored as given, without being compared to a list of
                 // known names at this point.
                 o.cycle_breaking_strategy = std::move(cycle);
                 o.layering_strategy = std::move(layering);
                 o.crossing_strategy = std::move(crossing);
                 o.placement_strategy = std::move(placement);
                 o.edge_routing = std::move(routing);
                 o.spacing_node_node = nodeNode;
                 o.spacing_node_node_between_layers = betweenLayers;
                 o.spacing_edge_edge = edgeEdge;
                 o.spacing_edge_node = edgeNode;
                 o.padding_left = paddingLeft;
                 o.padding_top = paddingTop;
                 // Taken as a raw handle so that toThoroughness decides what is accepted. If it
                 // throws, the constructor fails and Python gets no half-filled object.
                 o.thoroughness = toThoroughness(thoroughness);
                 return o;
             }),
             py::arg("direction") = Direction::Right, py::arg("interactive") = false,
             py::arg("cycle_breaking_strategy") = std::string(kAuto),
             py::arg("layering_strategy") = std::string(kAuto),
             py::arg("crossing_strategy") = std::string(kAuto),
             py::arg("placement_strategy") = "BRANDES_KOEPF",
             py::arg("edge_routing") = "ORTHOGONAL", py::arg("spacing_node_node") = 30.0,
             py::arg("spacing_node_node_between_layers") = 60.0,
             py::arg("spacing_edge_edge") = 10.0, py::arg("spacing_edge_node") = 12.0,
             py::arg("padding_left") = 24.0, py::arg("padding_top") = 24.0,
             py::arg("thoroughness") = 7)
        .def_readwrite("direction", &LayoutOptions::direction)
        .def_readwrite("interactive", &LayoutOptions::interactive)
        .def_readwrite("cycle_breaking_strategy", &LayoutOptions::cycle_breaking_strategy)
        .def_readwrite("layering_strategy", &LayoutOptions::layering_strategy)
        .def_readwrite("crossing_strategy", &LayoutOptions::crossing_strategy)
        .def_readwrite("placement_strategy", &LayoutOptions::placement_strategy)
        .def_readwrite("edge_routing", &LayoutOptions::edge_routing)
        .def_readwrite("spacing_node_node", &LayoutOptions::spacing_node_node)
        .def_readwrite("spacing_node_node_between_layers",
                       &LayoutOptions::spacing_node_node_between_layers)
        .def_readwrite("spacing_edge_edge", &LayoutOptions::spacing_edge_edge)
        .def_readwrite("spacing_edge_node", &LayoutOptions::spacing_edge_node)
        .def_readwrite("padding_left", &LayoutOptions::padding_left)
        .def_readwrite("padding_top", &LayoutOptions::padding_top)
        .def_property(
            "thoroughness", [](const LayoutOptions& o) { return o.thoroughness; },
            [](LayoutOptions& o, py::handle value) { o.thoroughness = toThoroughness(value); })
        .def("resolved", &LayoutOptions::resolved,
             "A copy with each AUTO strategy pinned (INTERACTIVE when interactive, else GREEDY, "
             "NETWORK_SIMPLEX, LAYER_SWEEP); the record itself is unchanged.")
        .def(py::self == py::self)
        .def("__copy__", [](const LayoutOptions& o) { return o; })
        .def("__deepcopy__", [](const LayoutOptions& o, py::handle) { return o; })
        .def("__repr__", &optionsRepr);
}

}  // namespace plexora::layout::bindings
