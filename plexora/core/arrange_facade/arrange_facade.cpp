/*
 * Turns the caller's node and edge mappings into engine input, runs the engine once per layout and
 * carries the coordinates back. The compact preset only fills in ClassicParams and goes through
 * the classic path, so results are written in one place. To leave the caller's mappings alone, a
 * layout runs between workingCopies and positionsOf: copy, assign, collect.
 */
#include "core/arrange_facade/arrange_facade.hpp"

#include "support/py_convert.hpp"

namespace py = pybind11;

namespace plexora::arrange {

std::optional<std::string> modulePathToGroup(py::handle modulePath)
{
    if (modulePath.is_none())
        return std::nullopt;
    if (!PyUnicode_Check(modulePath.ptr()))
        throw py::type_error("module_path must be a str or None, not " +
                             std::string(Py_TYPE(modulePath.ptr())->tp_name));
    const auto path = py::reinterpret_borrow<py::str>(modulePath);
    if (py::len(path) == 0)
        return std::nullopt;
    const py::list parts = path.attr("split")(".");
    const std::string first = parts[0].cast<std::string>();
    // "pkg.2.sub" splits into "pkg", "2", "sub" and gives "pkg.2". "pkg." gives "pkg", because
    // isdigit is false for the empty second part.
    if (parts.size() >= 2 && parts[1].attr("isdigit")().cast<bool>())
        return first + "." + parts[1].cast<std::string>();
    return first;
}

void assignClassic(py::module_ facade, const py::list& nodes, const py::list& edges,
                   const ClassicParams& params)
{
    if (nodes.empty())
        return;
    const py::list payload = engineNodes(nodes, edges, params.nodeSizes);
    const py::object options = presetOptions(params.horizontal, params.layerPadding,
                                             params.siblingPadding, params.margin, params.sweeps,
                                             true);
    // Looked up on the module at each call, so a replaced `elk_layout` attribute takes effect. If
    // it raises, no node has been changed yet.
    const py::tuple result = facade.attr("elk_layout")(payload, edges, options,
                                                       py::arg("component_gap") = params.modelGap);
    const py::dict positions = result[0];
    for (py::handle node : nodes) {
        // The result is looked up by the id's text, so a node with the integer id 7 is found under
        // "7".
        const py::str id(pyStr(py::reinterpret_borrow<py::object>(node)["id"]));
        // A node the engine returned no point for keeps the position it had.
        if (!positions.contains(id))
            continue;
        const py::object point = positions[id];
        py::list position;
        position.append(py::float_(point[py::int_(0)]));
        position.append(py::float_(point[py::int_(1)]));
        py::reinterpret_borrow<py::object>(node)["position"] = position;
    }
}

void assignCompact(py::module_ facade, const py::list& nodes, const py::list& edges, double xGap,
                   double yGap, bool horizontal, std::int64_t sweeps)
{
    ClassicParams params;
    params.horizontal = horizontal;
    params.sweeps = sweeps;
    // The gaps follow the flow: with 55 and 28, a horizontal layout puts 55 between layers and 28
    // between siblings, a vertical one 28 and 55.
    params.layerPadding = horizontal ? xGap : yGap;
    params.siblingPadding = horizontal ? yGap : xGap;
    params.margin = 0.0;
    assignClassic(std::move(facade), nodes, edges, params);
}

py::list workingCopies(const py::list& nodes)
{
    const py::handle dictType = reinterpret_cast<PyObject*>(&PyDict_Type);
    const py::handle listType = reinterpret_cast<PyObject*>(&PyList_Type);
    py::list copies;
    for (py::handle node : nodes) {
        // Calling `dict` copies the top level only; nested values other than the position stay
        // shared with the caller's node.
        py::dict copy = dictType(node);
        const py::object position = copy.contains("position") ? py::object(copy["position"])
                                                              : py::object(py::make_tuple(0.0, 0.0));
        copy["position"] = listType(position);
        copies.append(copy);
    }
    return copies;
}

py::dict positionsOf(const py::list& copies)
{
    py::dict positions;
    for (py::handle copy : copies) {
        const py::object position = copy["position"];
        // Keyed by the id object itself, not its text: the integer id 7 gives the key 7. A copy
        // the engine did not place reports its starting position.
        positions[copy["id"]] =
            py::make_tuple(py::float_(position[py::int_(0)]), py::float_(position[py::int_(1)]));
    }
    return positions;
}

}  // namespace plexora::arrange
