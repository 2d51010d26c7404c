// What the facade hands the engine: node mappings with sizes and port counts, and the options of
// a preset.
#include "core/arrange_facade/arrange_facade.hpp"

#include "core/tiered_layout/layout_options.hpp"
#include "core/tiered_layout/tiered_layout_bindings.hpp"

#include "support/py_convert.hpp"

namespace py = pybind11;

namespace plexora::arrange {

namespace {

// int(value) for a port index; a TypeError or ValueError counts as 0, a falsy value too.
py::int_ portIndex(py::handle value)
{
    // A missing port comes in as None, which is falsy and so gets port 0 before int() could reject
    // it.
    if (!pyTruthy(value))
        return py::int_(0);
    try {
        // Python's own int() decides what passes, so "2" gives 2 and 2.7 also gives 2.
        return py::int_(py::module_::import("builtins").attr("int")(value));
    } catch (py::error_already_set& error) {
        // Text such as "out" raises ValueError and a list raises TypeError; both fall back to port
        // 0. Other errors, such as OverflowError for infinity, reach the caller.
        if (error.matches(PyExc_TypeError) || error.matches(PyExc_ValueError))
            return py::int_(0);
        throw;
    }
}

// Keeps each count at one more than the highest index seen: from 1, index 3 gives 4, and a later
// index 0 leaves it at 4. An id without an entry is ignored, so an edge to an unlisted node adds
// none.
void raiseCount(py::dict& counts, const py::str& id, const py::int_& index)
{
    if (!counts.contains(id))
        return;
    const py::object next = index + py::int_(1);
    if (next > counts[id])
        counts[id] = next;
}

double sizeValue(py::handle value, const std::string& id)
{
    // Text is refused even when it spells a number: "120" raises a type error instead of becoming
    // 120.0.
    if (PyUnicode_Check(value.ptr()) || !PyNumber_Check(value.ptr()))
        throw py::type_error("node_sizes entry for " + pyRepr(py::str(id)) +
                             " must hold two numbers, got " + pyRepr(value));
    return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

}  // namespace

// Works in two passes, nodes before edges, because raiseCount only touches ids already entered. An
// edge with source_port 2 and no target_port gives its source at least 3 outputs and its target at
// least 1 input.
py::tuple portCounts(const py::list& nodes, const py::list& edges)
{
    py::dict inputs;
    py::dict outputs;
    for (py::handle node : nodes) {
        const py::str id(pyStr(py::reinterpret_borrow<py::object>(node)["id"]));
        inputs[id] = 0;
        outputs[id] = 0;
    }
    for (py::handle edge : edges) {
        const py::str source(pyStr(edge.attr("get")("source", "")));
        const py::str target(pyStr(edge.attr("get")("target", "")));
        const py::int_ sourcePort = portIndex(edge.attr("get")("source_port"));
        const py::int_ targetPort = portIndex(edge.attr("get")("target_port"));
        raiseCount(outputs, source, sourcePort);
        raiseCount(inputs, target, targetPort);
    }
    // Inputs come first; engineNodes reads the two by position.
    return py::make_tuple(inputs, outputs);
}

py::list engineNodes(const py::list& nodes, const py::list& edges, py::handle nodeSizes)
{
    const py::object mappingType = py::module_::import("collections.abc").attr("Mapping");
    // None means no sizes and skips the check. PyObject_IsInstance returns -1 with a Python error
    // set, which the next test passes on.
    const int mapping = nodeSizes.is_none() ? 1 : PyObject_IsInstance(nodeSizes.ptr(), mappingType.ptr());
    if (mapping < 0)
        throw py::error_already_set();
    if (mapping == 0)
        throw py::type_error("node_sizes must be a mapping or None, not " +
                             std::string(Py_TYPE(nodeSizes.ptr())->tp_name));
    const py::tuple counts = portCounts(nodes, edges);
    const py::dict inputs = counts[0];
    const py::dict outputs = counts[1];
    // An empty mapping acts like None: every node keeps the default size.
    const bool haveSizes = !nodeSizes.is_none() && pyTruthy(nodeSizes);
    // The floors apply only to sizes the caller gives; the defaults are used as they are.
    const double widthFloor = kSizeFloorFactor * layout::kDefaultNodeWidth;
    const double heightFloor = kSizeFloorFactor * layout::kDefaultNodeHeight;

    py::list result;
    for (py::handle node : nodes) {
        // From here on, mapping is the node itself and hides the outer check result of that name.
        const auto mapping = py::reinterpret_borrow<py::object>(node);
        const std::string idText = pyStr(mapping["id"]);
        const py::str id(idText);
        double width = layout::kDefaultNodeWidth;
        double height = layout::kDefaultNodeHeight;
        // Sizes are looked up by the id's text, so the mapping needs string keys even where node
        // ids are numbers.
        if (haveSizes && py::reinterpret_borrow<py::object>(nodeSizes).contains(id)) {
            const py::object entry = py::reinterpret_borrow<py::object>(nodeSizes)[id];
            // Text needs its own test, since a string of two characters is also a sequence of
            // length two.
            if (!PySequence_Check(entry.ptr()) || PyUnicode_Check(entry.ptr()) || py::len(entry) != 2)
                throw py::type_error("node_sizes entry for " + pyRepr(id) +
                                     " must be a pair (width, height), got " + pyRepr(entry));
            const auto pair = py::reinterpret_borrow<py::sequence>(entry);
            width = sizeValue(pair[0], idText);
            height = sizeValue(pair[1], idText);
            // Small, zero or negative sizes are lifted to the floor; larger ones pass unchanged.
            width = widthFloor > width ? widthFloor : width;
            height = heightFloor > height ? heightFloor : height;
        }
        py::object x = py::none();
        py::object y = py::none();
        const py::object position = mapping.attr("get")("position");
        // A missing, None or empty position leaves both coordinates None; one with a single
        // element sets x only.
        if (pyTruthy(position)) {
            x = position[py::int_(0)];
            if (py::len(position) >= 2)
                y = position[py::int_(1)];
        }
        py::dict engineNode;
        engineNode["id"] = id;
        engineNode["width"] = width;
        engineNode["height"] = height;
        engineNode["x"] = x;
        engineNode["y"] = y;
        // A listed node that no edge touches already has its 0 from portCounts.
        engineNode["input_ports"] = inputs.contains(id) ? inputs[id] : py::int_(0);
        engineNode["output_ports"] = outputs.contains(id) ? outputs[id] : py::int_(0);
        result.append(engineNode);
    }
    return result;
}

py::object presetOptions(bool horizontal, double layerPadding, double siblingPadding,
                         double margin, std::int64_t sweeps, bool interactive)
{
    // Fields not set below keep the defaults of LayoutOptions.
    layout::LayoutOptions options;
    options.direction = horizontal ? layout::Direction::Right : layout::Direction::Down;
    options.interactive = interactive;
    options.edge_routing = "POLYLINE";
    options.spacing_node_node = siblingPadding;
    options.spacing_node_node_between_layers = layerPadding;
    options.padding_left = margin;
    options.padding_top = margin;
    // At least one sweep is requested: 0 or -3 becomes 1, while 7 stays 7.
    options.thoroughness = sweeps < 1 ? 1 : sweeps;
    return py::cast(options);
}

}  // namespace plexora::arrange
