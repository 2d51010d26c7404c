// LPort, LNode, LEdge and LGraph as plain mutable Python records.
//
// Records a graph owns are handed out as references that keep the graph alive. Records built in
// Python own themselves; whatever list or field they are stored into keeps them alive. Lists are
// copied on every read (mutating the returned list does not change the record; assign instead),
// and assigning `nodes` or `edges` renumbers the graph's dense indices.
#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/tiered_layout_bindings.hpp"

#include "support/py_convert.hpp"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace plexora::layout::bindings {

namespace {

// A null link becomes None. Otherwise the record is wrapped without a copy and tied to parent, so
// parent must be the Python object through which the item stays alive; with a wrong parent the
// reference could outlive the record.
template <typename T>
py::object ref(T* item, py::handle parent)
{
    return item ? py::cast(item, kRef, parent) : py::none();
}

// The list is new but its items are the records themselves, so changing a field of an item changes
// the graph. pybind11 reuses a wrapper that already exists for a pointer, so reading the same list
// twice gives identical objects while the first are held.
template <typename T>
py::list refList(const std::vector<T*>& items, py::handle parent)
{
    py::list out;
    for (T* item : items)
        out.append(py::cast(item, kRef, parent));
    return out;
}

// Lists handed in from Python must not hold None: every phase follows these links.
template <typename T>
std::vector<T*> checked(std::vector<T*> items, const char* what)
{
    // The list conversion turns None into a null pointer without complaint, so this loop is what
    // stops it. An empty list passes.
    for (const T* item : items) {
        if (!item)
            throw py::type_error(std::string(what) + " must not contain None");
    }
    return items;
}

// The points are immutable tuples in a new list, so neither appending nor editing a point reaches
// the edge; a changed list has to be assigned back.
py::list pointList(const std::vector<Point>& points)
{
    py::list out;
    for (const Point& p : points)
        out.append(py::make_tuple(p.x, p.y));
    return out;
}

// Takes any iterable of pairs; None is not iterable and raises. The points are collected in a
// local vector, so a bad pair in the middle leaves the edge's present bend points as they were.
std::vector<Point> pointsFrom(py::handle value)
{
    std::vector<Point> points;
    for (py::handle item : value) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(item);
        // The message carries the offending item: (1, 2, 3) gives "a point is a pair (x, y), got
        // (1, 2, 3)".
        if (py::len(pair) != 2)
            throw py::value_error("a point is a pair (x, y), got " + pyRepr(item));
        points.push_back({pair[0].cast<double>(), pair[1].cast<double>()});
    }
    return points;
}

// Passes the graph's Python object on as parent, so that an edge taken out of a chain keeps the
// graph alive.
py::dict chainsDict(const LGraph& graph, py::handle parent)
{
    py::dict out;
    for (const auto& [id, chain] : graph.chains)
        out[py::str(id)] = refList(chain, parent);
    return out;
}

void setChains(LGraph& graph, const py::dict& chains)
{
    // Clearing first makes this a replacement and not a merge: ids absent from the new dict are
    // gone afterwards.
    graph.chains.clear();
    for (auto [key, value] : chains)
        graph.chains.set(key.cast<std::string>(),
                         checked(value.cast<std::vector<LEdge*>>(), "a chain"));
}

void bindPort(py::module_& m)
{
    // keep_alive counts self as 1, so in the constructor 3 is the node and in the setter 2 is the
    // new value. The port stores a bare pointer, and without this policy Python could free the
    // node while the port still points to it. The setter is wrapped in py::cpp_function so that
    // the policy applies to writing only.
    py::class_<LPort>(m, "LPort", "A connection point on one side of a node.")
        .def(py::init([](std::string id, LNode* node, PortSide side, int index, double offset) {
                 // The last member starts as null and is no constructor parameter. The initialiser
                 // goes by position, so it must follow the order in which LPort declares its
                 // members.
                 return LPort{std::move(id), node, side, index, offset, nullptr};
             }),
             py::arg("id"), py::arg("node").none(false), py::arg("side"), py::arg("index"),
             py::arg("offset") = 0.0, py::keep_alive<1, 3>())
        .def_readwrite("id", &LPort::id)
        .def_property(
            "node", [](py::object self) { return ref(self.cast<LPort&>().node, self); },
            py::cpp_function([](LPort& p, LNode* node) { p.node = node; }, py::arg("self"),
                             py::arg("node").none(false), py::keep_alive<1, 2>()))
        .def_readwrite("side", &LPort::side)
        .def_readwrite("index", &LPort::index)
        .def_readwrite("offset", &LPort::offset)
        .def_property_readonly("x", &LPort::x, "Node x (WEST) or node x + width (EAST).")
        .def_property_readonly("y", &LPort::y, "Node y + offset.")
        .def("__repr__", [](const LPort& p) {
            // Numbers and names go through Python's own repr, so an offset of 1 prints as 1.0 and
            // quotes inside an id are escaped.
            return "LPort(id=" + pyRepr(py::str(p.id)) + ", side=" + pyRepr(py::cast(p.side)) +
                   ", index=" + std::to_string(p.index) + ", offset=" +
                   pyRepr(py::float_(p.offset)) + ")";
        });
}

void bindNode(py::module_& m)
{
    // The policies 12 and 13 are in_ports and out_ports, counted with self as 1 and id as 2. A
    // parameter inserted before them shifts both numbers, and nothing would warn that the wrong
    // arguments are being kept alive.
    py::class_<LNode>(m, "LNode", "A real node of the caller or a routing dummy.")
        .def(py::init([](std::string id, double width, double height, NodeKind kind,
                         std::optional<double> originX, std::optional<double> originY, int layer,
                         int order, double x, double y, std::vector<LPort*> inPorts,
                         std::vector<LPort*> outPorts) {
                 // Only the node is filled in here; the ports in the lists do not have their own
                 // node link changed. As a port needs its node at construction, the usual order is
                 // node first, then LPort(id, node, ...), then assigning in_ports or out_ports.
                 LNode node;
                 node.id = std::move(id);
                 node.width = width;
                 node.height = height;
                 node.kind = kind;
                 node.origin_x = originX;
                 node.origin_y = originY;
                 node.layer = layer;
                 node.order = order;
                 node.x = x;
                 node.y = y;
                 // A None in either list throws before the node is returned, so Python never sees
                 // a half-built LNode.
                 node.in_ports = checked(std::move(inPorts), "in_ports");
                 node.out_ports = checked(std::move(outPorts), "out_ports");
                 return node;
             }),
             py::arg("id"), py::arg("width") = 0.0, py::arg("height") = 0.0,
             py::arg("kind") = NodeKind::Normal, py::arg("origin_x") = py::none(),
             py::arg("origin_y") = py::none(), py::arg("layer") = 0, py::arg("order") = 0,
             py::arg("x") = 0.0, py::arg("y") = 0.0,
             py::arg("in_ports") = std::vector<LPort*>{},
             py::arg("out_ports") = std::vector<LPort*>{}, py::keep_alive<1, 12>(),
             py::keep_alive<1, 13>())
        .def_readwrite("id", &LNode::id)
        .def_readwrite("width", &LNode::width)
        .def_readwrite("height", &LNode::height)
        .def_readwrite("kind", &LNode::kind)
        .def_readwrite("origin_x", &LNode::origin_x)
        .def_readwrite("origin_y", &LNode::origin_y)
        .def_readwrite("layer", &LNode::layer)
        .def_readwrite("order", &LNode::order)
        .def_readwrite("x", &LNode::x)
        .def_readwrite("y", &LNode::y)
        .def_property(
            "in_ports", [](py::object self) { return refList(self.cast<LNode&>().in_ports, self); },
            py::cpp_function(
                [](LNode& n, std::vector<LPort*> ports) { n.in_ports = checked(std::move(ports), "in_ports"); },
                py::keep_alive<1, 2>()))
        .def_property(
            "out_ports", [](py::object self) { return refList(self.cast<LNode&>().out_ports, self); },
            py::cpp_function(
                [](LNode& n, std::vector<LPort*> ports) { n.out_ports = checked(std::move(ports), "out_ports"); },
                py::keep_alive<1, 2>()))
        .def_property_readonly("is_dummy", &LNode::isDummy)
        .def_property_readonly("ports",
                               [](py::object self) { return refList(self.cast<LNode&>().ports(), self); })
        .def("cross_center", &LNode::crossCenter, "y + height / 2.")
        .def("__repr__", [](const LNode& n) {
            return "LNode(id=" + pyRepr(py::str(n.id)) + ", kind=" + pyRepr(py::cast(n.kind)) +
                   ", layer=" + std::to_string(n.layer) + ", order=" + std::to_string(n.order) +
                   ", x=" + pyRepr(py::float_(n.x)) + ", y=" + pyRepr(py::float_(n.y)) + ")";
        });
}

void bindEdge(py::module_& m)
{
    // Source and target are arguments 3 and 4 for keep_alive, and none(false) refuses None for
    // them, so an edge built or changed from Python has both ends. The getters take self as a
    // Python object because ref needs it as the parent.
    py::class_<LEdge>(m, "LEdge", "One segment of a caller's edge.")
        .def(py::init([](std::string id, LPort* source, LPort* target, std::string originId,
                         bool reversed, py::handle bendPoints) {
                 LEdge edge;
                 edge.id = std::move(id);
                 edge.source = source;
                 edge.target = target;
                 edge.origin_id = std::move(originId);
                 edge.reversed = reversed;
                 // Only the numbers are copied, so the passed sequence needs no keep_alive. The
                 // default list is one object shared by all calls, which does no harm because it
                 // is only read.
                 edge.bend_points = pointsFrom(bendPoints);
                 return edge;
             }),
             py::arg("id"), py::arg("source").none(false), py::arg("target").none(false),
             py::arg("origin_id"),
             py::arg("reversed") = false, py::arg("bend_points") = py::list(),
             py::keep_alive<1, 3>(), py::keep_alive<1, 4>())
        .def_readwrite("id", &LEdge::id)
        .def_property(
            "source", [](py::object self) { return ref(self.cast<LEdge&>().source, self); },
            py::cpp_function([](LEdge& e, LPort* port) { e.source = port; }, py::arg("self"),
                             py::arg("port").none(false), py::keep_alive<1, 2>()))
        .def_property(
            "target", [](py::object self) { return ref(self.cast<LEdge&>().target, self); },
            py::cpp_function([](LEdge& e, LPort* port) { e.target = port; }, py::arg("self"),
                             py::arg("port").none(false), py::keep_alive<1, 2>()))
        .def_readwrite("origin_id", &LEdge::origin_id)
        .def_readwrite("reversed", &LEdge::reversed)
        .def_property(
            "bend_points", [](const LEdge& e) { return pointList(e.bend_points); },
            [](LEdge& e, py::handle points) { e.bend_points = pointsFrom(points); })
        .def_property_readonly("source_node",
                               [](py::object self) {
                                   // The node is looked up through the port on each read, so it
                                   // follows a later change of source or of the port's node. An
                                   // edge whose source pointer is null yields None.
                                   const LEdge& e = self.cast<LEdge&>();
                                   return ref(e.source ? e.source->node : nullptr, self);
                               })
        .def_property_readonly("target_node",
                               [](py::object self) {
                                   const LEdge& e = self.cast<LEdge&>();
                                   return ref(e.target ? e.target->node : nullptr, self);
                               })
        .def("__repr__", [](const LEdge& e) {
            // The flag is spelled out by hand to match Python's True and False.
            return "LEdge(id=" + pyRepr(py::str(e.id)) + ", origin_id=" + pyRepr(py::str(e.origin_id)) +
                   ", reversed=" + (e.reversed ? "True" : "False") + ")";
        });
}

void bindGraph(py::module_& m)
{
    // The policies name nodes (2), edges (3), chains (5) and layers (7), the arguments whose
    // records the graph holds by pointer. options (4) and reversed_originals (6) are copied as
    // values and need none. Adding a parameter means renumbering these.
    py::class_<LGraph>(m, "LGraph", "The intermediate graph the five phases operate on.")
        .def(py::init([](std::vector<LNode*> nodes, std::vector<LEdge*> edges,
                         std::optional<LayoutOptions> options, py::dict chains,
                         py::dict reversedOriginals, std::vector<std::vector<LNode*>> layers,
                         std::int64_t counter) {
                 // The options are copied into the graph, defaults standing in for None, so later
                 // changes to the object passed in do not reach it. Reading graph.options
                 // afterwards gives a reference to the graph's own copy, whose fields can be set
                 // in place.
                 auto graph = std::make_unique<LGraph>(options.value_or(LayoutOptions{}));
                 graph->nodes = checked(std::move(nodes), "nodes");
                 graph->edges = checked(std::move(edges), "edges");
                 setChains(*graph, chains);
                 // The bool cast accepts more than True and False: a 1 is stored as true and None
                 // as false.
                 for (auto [key, value] : reversedOriginals)
                     graph->reversed_originals.set(key.cast<std::string>(), value.cast<bool>());
                 // checked works on a copy here and its result is dropped; only its throw on None
                 // matters. The layers themselves are moved in just below.
                 for (auto& layer : layers)
                     checked(layer, "layers");
                 graph->layers = std::move(layers);
                 // next_id increments before it uses the number: from 0 the prefix "d" gives
                 // "d#1", from 4 it gives "d#5". A graph rebuilt with generated ids should start
                 // at the highest number in use, or ids could repeat.
                 graph->counter = counter;
                 // Has to come after nodes and edges are stored, since it numbers what the graph
                 // holds at that moment.
                 graph->reindex();
                 return graph;
             }),
             py::arg("nodes") = std::vector<LNode*>{}, py::arg("edges") = std::vector<LEdge*>{},
             py::arg("options") = py::none(), py::arg("chains") = py::dict(),
             py::arg("reversed_originals") = py::dict(),
             py::arg("layers") = std::vector<std::vector<LNode*>>{}, py::arg("_counter") = 0,
             py::keep_alive<1, 2>(), py::keep_alive<1, 3>(), py::keep_alive<1, 5>(),
             py::keep_alive<1, 7>())
        .def_property(
            "nodes", [](py::object self) { return refList(self.cast<LGraph&>().nodes, self); },
            py::cpp_function(
                [](LGraph& g, std::vector<LNode*> nodes) {
                    // The check runs before the assignment, so a None in the list leaves the old
                    // nodes in place. The setter itself does not touch layers or chains; after
                    // swapping nodes, rebuild_layers brings the layer lists back in line.
                    g.nodes = checked(std::move(nodes), "nodes");
                    g.reindex();
                },
                py::keep_alive<1, 2>()))
        .def_property(
            "edges", [](py::object self) { return refList(self.cast<LGraph&>().edges, self); },
            py::cpp_function(
                [](LGraph& g, std::vector<LEdge*> edges) {
                    g.edges = checked(std::move(edges), "edges");
                    // Without this the new edges would keep whatever indices they had before, and
                    // code that uses the indices to address arrays would read the wrong entries.
                    g.reindex();
                },
                py::keep_alive<1, 2>()))
        .def_readwrite("options", &LGraph::options)
        .def_property(
            "chains", [](py::object self) { return chainsDict(self.cast<LGraph&>(), self); },
            py::cpp_function([](LGraph& g, const py::dict& chains) { setChains(g, chains); },
                             py::keep_alive<1, 2>()))
        .def_property(
            "reversed_originals",
            [](const LGraph& g) {
                // A new dict on each read, so setting a key in it does not change the graph;
                // assign the whole dict instead.
                py::dict out;
                for (const auto& [id, flag] : g.reversed_originals)
                    out[py::str(id)] = flag;
                return out;
            },
            [](LGraph& g, const py::dict& flags) {
                // Old flags are dropped first, so an id left out of the new dict no longer has an
                // entry.
                g.reversed_originals.clear();
                for (auto [key, value] : flags)
                    g.reversed_originals.set(key.cast<std::string>(), value.cast<bool>());
            })
        .def_property(
            "layers",
            [](py::object self) {
                // Both levels are new lists, while the nodes inside are the graph's own records.
                py::list out;
                for (const auto& layer : self.cast<LGraph&>().layers)
                    out.append(refList(layer, self));
                return out;
            },
            py::cpp_function(
                [](LGraph& g, std::vector<std::vector<LNode*>> layers) {
                    // Every layer is checked before the graph is changed, so a None in the last
                    // one still leaves the old layers whole.
                    for (auto& layer : layers)
                        checked(layer, "layers");
                    // Only the lists are replaced; each node's layer and order fields keep their
                    // values. rebuild_layers works the other way round, from those fields to the
                    // lists, and would overwrite an arrangement set here that the fields do not
                    // reflect.
                    g.layers = std::move(layers);
                },
                py::keep_alive<1, 2>()))
        .def_readwrite("_counter", &LGraph::counter)
        .def("next_id", &LGraph::nextId, py::arg("prefix"),
             "Increments the graph's counter and returns prefix + '#' + counter.")
        .def(
            "node_by_id",
            [](py::object self, const std::string& id) {
                // An unknown id gives a null pointer, which ref turns into None instead of
                // raising.
                return ref(self.cast<LGraph&>().nodeById(id), self);
            },
            py::arg("node_id"), "The first node with this id, or None.")
        .def(
            "real_nodes", [](py::object self) { return refList(self.cast<LGraph&>().realNodes(), self); },
            "The non-dummy nodes in node order.")
        .def("rebuild_layers", &LGraph::rebuildLayers,
             "Regroups the nodes into layers by layer, stably by order, and renumbers order.")
        .def("__repr__", [](const LGraph& g) {
            // The node count includes routing dummies, so it can be larger than the length of
            // real_nodes().
            return "LGraph(" + std::to_string(g.nodes.size()) + " nodes, " +
                   std::to_string(g.edges.size()) + " edges, " + std::to_string(g.layers.size()) +
                   " layers)";
        });
}

}  // namespace

// NodeKind must already be registered with pybind11 when this runs: the default for kind in
// bindNode is turned into a Python object while def executes, and an unregistered type would make
// the import fail. Ports and nodes name each other, so no order of these calls has every type
// known beforehand; that affects only the signature texts.
void initRecords(py::module_& m)
{
    bindPort(m);
    bindNode(m);
    bindEdge(m);
    bindGraph(m);
}

}  // namespace plexora::layout::bindings
