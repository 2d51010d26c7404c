// The engine's entry point, its phases and the helpers the phases share.
#include "core/tiered_layout/driver.hpp"
#include "core/tiered_layout/graph_utils.hpp"
#include "core/tiered_layout/input_frame.hpp"
#include "core/tiered_layout/output_frame.hpp"
#include "core/tiered_layout/p1_cycles/cycle_breaking.hpp"
#include "core/tiered_layout/p2_layering/layer_assignment.hpp"
#include "core/tiered_layout/p2_layering/long_edge_splitter.hpp"
#include "core/tiered_layout/p2_layering/network_simplex.hpp"
#include "core/tiered_layout/p3_ordering/crossing_reduction.hpp"
#include "core/tiered_layout/p4_placement/cross_placement.hpp"
#include "core/tiered_layout/p4_placement/layer_coordinates.hpp"
#include "core/tiered_layout/p5_routing/orthogonal_router.hpp"
#include "core/tiered_layout/python_payload.hpp"
#include "core/tiered_layout/tiered_layout_bindings.hpp"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace plexora::layout::bindings {

namespace {

py::tuple pointTuple(const Point& p) { return py::make_tuple(p.x, p.y); }

// An empty route gives an empty list, not None, so callers can loop over the result without a
// test.
py::list routeList(const Route& route)
{
    py::list out;
    for (const Point& p : route)
        out.append(pointTuple(p));
    return out;
}

// The result is a snapshot of plain strings and floats with no link to the map. Entries are
// inserted in the map's own iteration order, which a Python dict then keeps.
py::dict positionsDict(const PositionMap& positions)
{
    py::dict out;
    for (const auto& [id, point] : positions)
        out[py::str(id)] = pointTuple(point);
    return out;
}

py::dict routesDict(const RouteMap& routes)
{
    py::dict out;
    for (const auto& [id, route] : routes)
        out[py::str(id)] = routeList(route);
    return out;
}

// Accepts lists as well as tuples. The borrow does not check the type, so the length call is the
// first real test: a number has no length and raises there, and (1, 2, 3) is refused with a
// ValueError.
Point pointFrom(py::handle value)
{
    const auto pair = py::reinterpret_borrow<py::sequence>(value);
    if (py::len(pair) != 2)
        throw py::value_error("a point is a pair (x, y)");
    // Integers convert too: (3, 4.5) becomes the point 3.0, 4.5. Something that is not a number,
    // such as "3", makes the cast throw.
    return {pair[0].cast<double>(), pair[1].cast<double>()};
}

// Works in three stages: read all Python input into C++ values, compute without the GIL, then
// build Python results with the GIL held again. New code that touches Python objects belongs in
// the first or last stage.
py::tuple runLayout(py::handle nodes, py::handle edges, const LayoutOptions* options,
                    double componentGap)
{
    const py::list nodeList = toList(nodes, "nodes");
    const py::list edgeList = toList(edges, "edges");
    const std::vector<NodeInput> nodeInputs = nodesFromPython(nodeList);
    const std::vector<EdgeInput> edgeInputs = edgesFromPython(edgeList);
    // The pointer leads into an object Python owns, which another thread may change as soon as the
    // GIL is released, so the options are copied while it is still held. None arrives as a null
    // pointer and stays one, so layout() can tell it from given options.
    const std::optional<LayoutOptions> copy =
        options ? std::optional<LayoutOptions>(*options) : std::nullopt;
    // Declared outside the block so that it outlives the released section and can be converted
    // afterwards.
    LayoutResult result;
    {
        // The GIL comes back when this object goes out of scope, also when layout() throws, so the
        // exception is translated with the GIL held. Inside the block only the vectors, the copied
        // options and the gap are used.
        py::gil_scoped_release release;
        result = layout(nodeInputs, edgeInputs, copy ? &*copy : nullptr, componentGap);
    }
    return py::make_tuple(positionsDict(result.positions), routesDict(result.routes));
}

// The grouping is done on positions in the input lists, not on the mappings, which is how the
// caller gets back its own objects and not copies.
py::list componentsOf(py::handle nodes, py::handle edges)
{
    const py::list nodeList = toList(nodes, "nodes");
    const py::list edgeList = toList(edges, "edges");
    std::vector<std::string> ids;
    ids.reserve(nodeList.size());
    // A node without "id" raises here. Each node adds exactly one id, so position i in ids stands
    // for nodeList[i]; skipping a node would break the lookup further down.
    for (py::handle node : nodeList)
        ids.push_back(textForm(py::reinterpret_borrow<py::object>(node)["id"]));
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    for (py::handle edge : edgeList) {
        // Edges are read more leniently than nodes: a missing end becomes the empty string and
        // does not raise. The entry is still added, because sources, targets and edgeList must
        // stay aligned by position.
        sources.push_back(textForm(edge.attr("get")("source", "")));
        targets.push_back(textForm(edge.attr("get")("target", "")));
    }
    py::list result;
    for (const Component& component : weaklyConnectedComponents(ids, sources, targets)) {
        py::list memberNodes;
        // The component holds positions, so with positions 0 and 2 the group gets the first and
        // third mapping of the input.
        for (std::size_t i : component.nodes)
            memberNodes.append(nodeList[i]);
        py::list memberEdges;
        for (std::size_t i : component.edges)
            memberEdges.append(edgeList[i]);
        result.append(py::make_tuple(memberNodes, memberEdges));
    }
    return result;
}

// Unlike runLayout this keeps the GIL throughout, so the options can be passed on without a copy.
// The returned unique_ptr hands the graph over to Python, whose object then owns it.
std::unique_ptr<LGraph> buildFromPython(py::handle nodes, py::handle edges,
                                        const LayoutOptions* options)
{
    const py::list nodeList = toList(nodes, "nodes");
    const py::list edgeList = toList(edges, "edges");
    return buildGraph(nodesFromPython(nodeList), edgesFromPython(edgeList), options);
}

// The phases keep the GIL: the graph is a Python-visible object that another thread could
// otherwise change mid-phase. layout() releases it, as it works on its own copies.
void bindPhases(py::module_& m)
{
    // When the phases are called one at a time they must follow their numbers, since each builds
    // on the graph the earlier ones left: reduce_crossings, for one, orders the layer lists that
    // assign_layers makes.
    m.def("run_phases", &runPhases, py::arg("graph"),
          "Runs break_cycles, assign_layers, reduce_crossings, place_nodes and route_edges.");
    m.def("break_cycles", &breakCycles, py::arg("graph"),
          "Phase 1: reverses the edges that point backwards in a node sequence.");
    m.def("assign_layers", &assignLayers, py::arg("graph"),
          "Phase 2: layers, normalisation, long-edge splitting and the layer lists.");
    m.def("reduce_crossings", &reduceCrossings, py::arg("graph"),
          "Phase 3: orders the nodes inside each layer.");
    m.def("place_nodes", &placeNodes, py::arg("graph"),
          "Phase 4: x and y of every node.");
    m.def("route_edges", &routeEdges, py::arg("graph"),
          "Phase 5: bend points of every segment.");
    m.def("insert_dummy_nodes", &insertDummyNodes, py::arg("graph"));
    m.def("_reverse_edge", &reverseEdge, py::arg("graph"), py::arg("edge"));
    m.def("_sequence_greedy", &sequenceGreedy, py::arg("graph"));
    m.def("_sequence_depth_first", &sequenceDepthFirst, py::arg("graph"));
    m.def("_sequence_interactive", &sequenceInteractive, py::arg("graph"));
    m.def("_layer_longest_path", &layerLongestPath, py::arg("graph"));
    m.def("_layer_interactive", &layerInteractive, py::arg("graph"));
    m.def("_layer_network_simplex", &layerNetworkSimplex, py::arg("graph"));
    m.def("_normalise_layers", &normaliseLayers, py::arg("graph"));
    m.def("_assign_layer_x", &assignLayerX, py::arg("graph"));
    m.def("_spacing_between",
          [](const LNode& a, const LNode& b, const LayoutOptions& o) { return spacingBetween(a, b, o); },
          py::arg("a"), py::arg("b"), py::arg("options"));
}

void bindFrames(py::module_& m)
{
    m.def("graph_extent", &graphExtent, py::arg("graph"),
          "(flow extent, cross extent): the largest x + width and y + height, from 0.0.");
    m.def("node_positions", [](const LGraph& g) { return positionsDict(nodePositions(g)); },
          py::arg("graph"), "Real node id -> top-left corner in the caller's frame.");
    m.def("edge_routes", [](const LGraph& g) { return routesDict(edgeRoutes(g)); },
          py::arg("graph"), "Original edge id -> polyline in the caller's frame.");
    m.def("_chain_points",
          [](const std::vector<LEdge*>& chain) { return routeList(chainPoints(chain)); },
          py::arg("chain"));
    // The points are taken as handles and read by pointFrom, so any two-item sequence of numbers
    // will do.
    m.def("_close",
          [](py::handle a, py::handle b, double tol) { return close(pointFrom(a), pointFrom(b), tol); },
          py::arg("a"), py::arg("b"), py::arg("tol") = kPointTolerance);
    m.def("_denormalise_point",
          [](py::handle point, Direction d, double extent) {
              return pointTuple(denormalisePoint(pointFrom(point), d, extent));
          },
          py::arg("point"), py::arg("direction"), py::arg("flow_extent"));
    m.def("_caller_box",
          [](const LNode& node, Direction d, double extent) {
              const Box box = callerBox(node, d, extent);
              return py::make_tuple(box.x, box.y, box.width, box.height);
          },
          py::arg("node"), py::arg("direction"), py::arg("flow_extent"));
    m.def("_pick_port",
          [](LGraph& graph, LNode& node, py::handle index, PortSide side) {
              // The index is taken as a handle so that portPositionFromPython does the conversion;
              // an int parameter would already refuse a float. The returned port is not copied.
              // kRef ties it to the first argument, so graph has to stay first in the parameter
              // list.
              return pickPort(graph, node, portPositionFromPython(index), side);
          },
          py::arg("graph"), py::arg("node"), py::arg("index"), py::arg("side"), kRef,
          "The node's port on that side at the position int(index) (first port when out of "
          "range), creating the shared auto port when the side has none.");
}

void bindUtilities(py::module_& m)
{
    m.def("weakly_connected_components", &componentsOf, py::arg("nodes"), py::arg("edges"),
          "List of (node mappings, edge mappings) per weakly connected component, in the order "
          "of their first node; the caller's own mapping objects, in input order.");
    m.def("_has_usable_positions", &hasUsablePositions, py::arg("graph"));
    m.def("_topological_order",
          [](py::object graph) {
              // The graph is taken as a Python object because each node reference needs it as
              // parent: a node still held by the caller then keeps its graph alive.
              py::list out;
              for (LNode* node : topologicalOrder(graph.cast<LGraph&>()))
                  out.append(py::cast(node, kRef, graph));
              return out;
          },
          py::arg("graph"));
    m.def("_adjacency",
          [](const std::vector<LNode*>& nodes, const std::vector<LEdge*>& edges) {
              Adjacency adj = adjacency(nodes, edges);
              py::dict index;
              for (std::size_t i = 0; i < nodes.size(); ++i)
                  index[py::str(nodes[i]->id)] = adj.index.at(nodes[i]->id);
              // Copies each row into a list of its own. Nothing returned may point into adj, which
              // is destroyed when the lambda ends.
              auto rows = [](const IndexLists& lists) {
                  py::list out;
                  for (std::size_t r = 0; r < lists.size(); ++r)
                      out.append(py::cast(std::vector<int>(lists[r].begin(), lists[r].end())));
                  return out;
              };
              return py::make_tuple(index, rows(adj.successors), rows(adj.predecessors));
          },
          py::arg("nodes"), py::arg("edges"));
}

}  // namespace

// pybind11 writes the type names into a signature at the moment def runs. Record classes
// registered before this call show up under their Python names, later ones under their C++ names.
void initFunctions(py::module_& m)
{
    m.def(
        "layout",
        [](py::handle nodes, py::handle edges, const LayoutOptions* options, double componentGap) {
            // None reaches this point as a null options pointer. The gap can be given only by
            // keyword, so a third positional argument is always the options.
            return runLayout(nodes, edges, options, componentGap);
        },
        py::arg("nodes"), py::arg("edges"), py::arg("options") = py::none(), py::kw_only(),
        py::arg("component_gap") = kDefaultComponentGap,
        "Lays out node and edge mappings; returns (positions, routes) in the caller's frame.\n\n"
        "Every weakly connected component is laid out by itself and the components are packed\n"
        "along the cross axis, component_gap apart. The options are not changed.");
    m.def("build_graph", &buildFromPython, py::arg("nodes"), py::arg("edges"),
          py::arg("options") = py::none(),
          "The normalised layered graph of a payload (options resolved; defaults when None).");
    bindPhases(m);
    bindFrames(m);
    bindUtilities(m);
}

}  // namespace plexora::layout::bindings
