// Python face of the influence module: the dimmed colour, `node_id` for any object with an `id`,
// and the node operations, which accept no node (None) and then do nothing; graph nodes are
// reached from C++. The paint operation is also offered as a capsule for the canvas adaptation's
// paint hook.

#include <pybind11/pybind11.h>

#include "core/upstream_glow/paint_hook_abi.hpp"
#include "core/upstream_glow/upstream_glow.hpp"
#include "support/py_convert.hpp"
#include "support/py_errors.hpp"

namespace py = pybind11;

namespace {

/// The id of any object as text: an `id` operation is called (a TypeError keeps the member
/// itself); a false id (None, "", 0) or no id gives None.
py::object nodeIdOf(const py::object& node)
{
    if (node.is_none() || !py::hasattr(node, "id"))
        return py::none();
    py::object value = node.attr("id");
    if (PyCallable_Check(value.ptr())) {
        try {
            value = value();
        } catch (py::error_already_set& error) {
            if (!error.matches(PyExc_TypeError))
                throw;
        }
    }
    if (!plexora::pyTruthy(value))
        return py::none();
    return py::str(value);
}

} // namespace

PYBIND11_MODULE(upstream_glow, m)
{
    using namespace plexora::glow;
    m.doc() = "Upstream traversal and influence highlighting of nodes and pipes.";

    m.attr("_INFLUENCE_ATTR") = "_plx_influence_highlight";
    m.attr(kPaintCapsuleAttribute) =
        py::capsule(reinterpret_cast<void*>(static_cast<PaintInfluenceFn>(&paintInfluenceHighlight)),
                    kPaintCapsuleName);

    m.def("dim_selected_border_color", [] {
        const Rgba dim = dimSelectedBorderColor();
        return py::make_tuple(dim[0], dim[1], dim[2], dim[3]);
    });
    m.def("node_id", &nodeIdOf, py::arg("node"));
    m.def(
        "collect_upstream_nodes",
        [](const py::object& node) {
            plexora::requireNone(node, "graph nodes");
            return py::list();
        },
        py::arg("node"));
    m.def(
        "apply_upstream_influence_highlight",
        [](const py::object& origin) {
            plexora::requireNone(origin, "graph nodes");
            return py::list();
        },
        py::arg("origin"));
    m.def(
        "set_upstream_glow_highlight",
        [](const py::object& node, const py::object& enabled) {
            plexora::pyTruthy(enabled);
            plexora::requireNone(node, "graph nodes");
        },
        py::arg("node"), py::arg("enabled"));
    m.def(
        "clear_influence_highlights",
        [](const py::object& nodes) {
            if (nodes.is_none())
                return;
            for (const py::handle& node : nodes)
                plexora::requireNone(node, "graph nodes");
        },
        py::arg("nodes"));
    m.def(
        "paint_influence_highlight",
        [](const py::object& nodeItem, const py::object& painter) {
            if (!nodeItem.is_none() && !painter.is_none())
                throw py::type_error("node items and painters are reached from C++");
        },
        py::arg("node_item"), py::arg("painter"));
}
