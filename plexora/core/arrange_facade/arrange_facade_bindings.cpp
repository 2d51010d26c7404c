// orvane_ext_plexora.core.arrange_facade: argument handling of the facade's Python functions.
#include "core/arrange_facade/arrange_facade.hpp"

#include "support/py_convert.hpp"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace plexora::arrange {

namespace {

py::list requireList(py::handle value, const char* name)
{
    // Subclasses of list pass; tuples and other iterables are refused.
    if (!PyList_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be a list, not " +
                             Py_TYPE(value.ptr())->tp_name);
    // Borrowing adds a reference to the same list, so positions written later land in the caller's
    // own mappings.
    return py::reinterpret_borrow<py::list>(value);
}

bool isNumber(py::handle value)
{
    // Text is refused even when it spells a number, so "24" does not pass. A bool does pass and
    // later counts as 0 or 1.
    return !PyUnicode_Check(value.ptr()) && PyNumber_Check(value.ptr()) == 1;
}

double floatArg(py::handle value, const char* name)
{
    if (!isNumber(value))
        throw py::type_error(std::string(name) + " must be a number, not " +
                             Py_TYPE(value.ptr())->tp_name);
    // Conversion follows Python's float(), so an object that passed the check can still raise
    // here, as a complex number does.
    return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

// An integer, or any other number truncated toward zero; inf and NaN fail in int().
std::int64_t sweepsArg(py::handle value)
{
    if (!isNumber(value))
        throw py::type_error("sweeps: an integer was expected, got " + pyRepr(value));
    const py::object number = py::module_::import("builtins").attr("int")(value);
    // An integer too large for 64 bits is signalled through this flag instead of a Python
    // exception, so 2**70 reaches the ValueError below rather than being cut to a wrong count.
    int overflow = 0;
    const long long sweeps = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0)
        throw py::value_error("sweeps " + pyRepr(number) + " is out of range");
    return sweeps;
}

// An absent keyword keeps the default from ClassicParams, and unknown keywords are ignored. A
// keyword passed as None is not the same as an absent one: `margin=None` raises TypeError, while
// `node_sizes=None` equals the default. The values are converted in the order below, so the first
// bad one in that order is the one reported.
ClassicParams classicFrom(const py::kwargs& kwargs)
{
    ClassicParams params;
    if (kwargs.contains("node_sizes"))
        params.nodeSizes = kwargs["node_sizes"];
    if (kwargs.contains("horizontal"))
        params.horizontal = pyTruthy(kwargs["horizontal"]);
    if (kwargs.contains("sweeps"))
        params.sweeps = sweepsArg(kwargs["sweeps"]);
    if (kwargs.contains("layer_padding"))
        params.layerPadding = floatArg(kwargs["layer_padding"], "layer_padding");
    if (kwargs.contains("sibling_padding"))
        params.siblingPadding = floatArg(kwargs["sibling_padding"], "sibling_padding");
    if (kwargs.contains("margin"))
        params.margin = floatArg(kwargs["margin"], "margin");
    if (kwargs.contains("model_gap"))
        params.modelGap = floatArg(kwargs["model_gap"], "model_gap");
    return params;
}

// Joins argument checking to the layout functions. It holds only the module's name, so each
// binding below can capture its own copy without those functions owning a reference to the module
// that stores them. The compute methods run the matching assign method on copies and then read the
// positions back.
class Facade {
public:
    explicit Facade(std::string moduleName)
        : m_moduleName(std::move(moduleName))
    {
    }

    // During a call the module is already loaded, so this import amounts to a lookup by name and
    // yields the module object whose `elk_layout` the layout uses.
    py::module_ module() const { return py::module_::import(m_moduleName.c_str()); }

    void classic(py::handle nodes, py::handle edges, const py::kwargs& kwargs) const
    {
        const py::list nodeList = requireList(nodes, "nodes");
        const py::list edgeList = requireList(edges, "edges");
        // All keywords are converted before assignClassic starts, so a bad value raises with no
        // node touched, and it raises even when the node list is empty.
        assignClassic(module(), nodeList, edgeList, classicFrom(kwargs));
    }

    void flow(py::handle nodes, py::handle edges, const py::kwargs& kwargs) const
    {
        // The remaining keywords go into a new dict, so the one received is not altered.
        py::kwargs passed;
        for (auto [key, value] : kwargs) {
            if (key.cast<std::string>() != "style")
                passed[key] = value;
        }
        classic(nodes, edges, passed);
    }

    void compact(py::handle nodes, py::handle edges, const py::kwargs& kwargs) const
    {
        const py::list nodeList = requireList(nodes, "nodes");
        const py::list edgeList = requireList(edges, "edges");
        // Only the four keywords read here count; `node_sizes` or `margin`, for instance, has no
        // effect on this preset. Each value is converted before the layout runs, so a wrong type
        // leaves the nodes unchanged.
        const double xGap = kwargs.contains("x_gap") ? floatArg(kwargs["x_gap"], "x_gap") : kDefaultXGap;
        const double yGap = kwargs.contains("y_gap") ? floatArg(kwargs["y_gap"], "y_gap") : kDefaultYGap;
        const bool horizontal = kwargs.contains("horizontal") ? pyTruthy(kwargs["horizontal"]) : true;
        const std::int64_t sweeps = kwargs.contains("sweeps") ? sweepsArg(kwargs["sweeps"]) : kLayoutSweeps;
        assignCompact(module(), nodeList, edgeList, xGap, yGap, horizontal, sweeps);
    }

    py::dict computeFlow(py::handle nodes, py::handle edges, const py::kwargs& kwargs) const
    {
        // The copies are new dicts with new position lists, so the layout's in-place writes never
        // reach the caller's nodes. The same list must go to both the layout and positionsOf,
        // since the results live only in it.
        const py::list copies = workingCopies(requireList(nodes, "nodes"));
        requireList(edges, "edges");
        flow(copies, edges, kwargs);
        return positionsOf(copies);
    }

    py::dict computeCompact(py::handle nodes, py::handle edges, const py::kwargs& kwargs) const
    {
        // Same sequence as computeFlow: copy, lay out the copies in place, collect.
        const py::list copies = workingCopies(requireList(nodes, "nodes"));
        requireList(edges, "edges");
        compact(copies, edges, kwargs);
        return positionsOf(copies);
    }

private:
    std::string m_moduleName;
};

}  // namespace

}  // namespace plexora::arrange

PYBIND11_MODULE(arrange_facade, m)
{
    using namespace plexora::arrange;
    m.doc() = "Layout of plain node and edge mappings with fixed presets, on the layered engine.";

    // Imported while this module initialises, so a failure here makes the import of this module
    // fail as well.
    const py::module_ engine = py::module_::import("orvane_ext_plexora.core.tiered_layout");
    // Re-exported under the same names. `weakly_connected_components` is also needed here, because
    // find_graph_components looks it up on this module at call time.
    for (const char* name : {"DEFAULT_NODE_HEIGHT", "DEFAULT_NODE_WIDTH", "Direction", "LayoutOptions",
                             "weakly_connected_components"})
        m.attr(name) = engine.attr(name);
    // The engine's `layout` gets another name here, and assignClassic finds it by that name;
    // renaming the attribute breaks every layout call.
    m.attr("elk_layout") = engine.attr("layout");

    m.attr("DEFAULT_X_GAP") = kDefaultXGap;
    m.attr("DEFAULT_Y_GAP") = kDefaultYGap;
    m.attr("CANVAS_X_GAP") = kCanvasXGap;
    m.attr("CANVAS_Y_GAP") = kCanvasYGap;
    m.attr("LAYOUT_SWEEPS") = kLayoutSweeps;
    m.attr("FLOW_LAYER_PADDING") = kFlowLayerPadding;
    m.attr("FLOW_SIBLING_PADDING") = kFlowSiblingPadding;
    m.attr("FLOW_MARGIN") = kFlowMargin;
    m.attr("MULTI_MODEL_GAP") = kMultiModelGap;

    // The name is read from the module itself, so that importing it later finds this same module.
    // Nothing is imported at this point; the lookup waits for the first call.
    const Facade facade(m.attr("__name__").cast<std::string>());

    // The stl header turns the optional result into a str or None.
    m.def("module_path_to_group", &modulePathToGroup, py::arg("module_path"),
          "'pkg.2.sub' -> 'pkg.2', 'pkg.sub.mod' -> 'pkg'; None for None or ''.");
    m.def(
        "find_graph_components",
        [facade](py::handle nodes, py::handle edges) {
            return facade.module().attr("weakly_connected_components")(requireList(nodes, "nodes"),
                                                                       requireList(edges, "edges"));
        },
        py::arg("nodes"), py::arg("edges"),
        "(component nodes, component edges) per weakly connected component.");
    m.def(
        "assign_classic_layout",
        [facade](py::handle nodes, py::handle edges, const py::kwargs& kwargs) {
            facade.classic(nodes, edges, kwargs);
        },
        py::arg("nodes"), py::arg("edges"),
        "Writes 'position' into the node mappings. Keywords: node_sizes=None, horizontal=True,\n"
        "sweeps=6, layer_padding=36.0, sibling_padding=8.0, margin=32.0, model_gap=120.0;\n"
        "others are ignored.");
    m.def(
        "assign_flow_layout",
        [facade](py::handle nodes, py::handle edges, const py::kwargs& kwargs) {
            facade.flow(nodes, edges, kwargs);
        },
        py::arg("nodes"), py::arg("edges"),
        "assign_classic_layout without its 'style' keyword.");
    m.def(
        "assign_compact_layout",
        [facade](py::handle nodes, py::handle edges, const py::kwargs& kwargs) {
            facade.compact(nodes, edges, kwargs);
        },
        py::arg("nodes"), py::arg("edges"),
        "The compact preset. Keywords: x_gap=55.0, y_gap=28.0, horizontal=True, sweeps=6.");
    // Both names run the same flow computation, so equal arguments give equal positions. Like
    // assign_flow_layout, both accept a `style` keyword and drop it.
    for (const char* name : {"compute_flow_positions", "compute_classic_positions"}) {
        m.def(
            name,
            [facade](py::handle nodes, py::handle edges, const py::kwargs& kwargs) {
                return facade.computeFlow(nodes, edges, kwargs);
            },
            py::arg("nodes"), py::arg("edges"),
            "Positions {id: (x, y)} of a flow layout of copies; the mappings are untouched.");
    }
    m.def(
        "compute_compact_positions",
        [facade](py::handle nodes, py::handle edges, const py::kwargs& kwargs) {
            return facade.computeCompact(nodes, edges, kwargs);
        },
        py::arg("nodes"), py::arg("edges"),
        "Positions {id: (x, y)} of a compact layout of copies; the mappings are untouched.");
    m.def(
        "compute_inline_group_positions",
        [facade](py::handle nodes, py::handle edges, py::object nodeSizes, py::handle horizontal,
                 py::handle layerPadding, py::handle siblingPadding, py::handle margin) {
            const py::list nodeList = requireList(nodes, "nodes");
            requireList(edges, "edges");
            // Returns before the keyword values are converted, so they are checked only when there
            // is at least one node.
            if (nodeList.empty())
                return py::dict();
            // The values are passed on as received, and classicFrom converts them under the same
            // names; a key spelled differently here would be ignored silently. `sweeps` and
            // `model_gap` are not set, so they stay at 6 and 120.
            py::kwargs kwargs;
            kwargs["node_sizes"] = nodeSizes;
            kwargs["horizontal"] = horizontal;
            kwargs["layer_padding"] = layerPadding;
            kwargs["sibling_padding"] = siblingPadding;
            kwargs["margin"] = margin;
            return facade.computeFlow(nodes, edges, kwargs);
        },
        py::arg("nodes"), py::arg("edges"), py::kw_only(), py::arg("node_sizes") = py::none(),
        py::arg("horizontal") = true, py::arg("layer_padding") = 28.0,
        py::arg("sibling_padding") = 14.0, py::arg("margin") = 0.0,
        "Positions of the members of an inline group (layer gap 28, sibling gap 14, margin 0).");

    // The underscore functions expose single steps of the classic layout, with the list checks
    // added in front.
    m.def(
        "_port_counts",
        [](py::handle nodes, py::handle edges) {
            return portCounts(requireList(nodes, "nodes"), requireList(edges, "edges"));
        },
        py::arg("nodes"), py::arg("edges"));
    // `node_sizes` has no default here, unlike in the layout functions, so a caller without sizes
    // has to pass None.
    m.def(
        "_engine_nodes",
        [](py::handle nodes, py::handle edges, py::handle nodeSizes) {
            return engineNodes(requireList(nodes, "nodes"), requireList(edges, "edges"), nodeSizes);
        },
        py::arg("nodes"), py::arg("edges"), py::arg("node_sizes"));
    m.def(
        "_options",
        [](py::handle horizontal, py::handle layerPadding, py::handle siblingPadding,
           py::handle margin, py::handle sweeps, py::handle interactive) {
            // C++ does not fix the order in which these arguments are evaluated, so with several
            // bad values any one of them may be the one reported.
            return presetOptions(plexora::pyTruthy(horizontal), floatArg(layerPadding, "layer_padding"),
                                 floatArg(siblingPadding, "sibling_padding"),
                                 floatArg(margin, "margin"), sweepsArg(sweeps), plexora::pyTruthy(interactive));
        },
        py::kw_only(), py::arg("horizontal"), py::arg("layer_padding"), py::arg("sibling_padding"),
        py::arg("margin"), py::arg("sweeps"), py::arg("interactive"));
}
