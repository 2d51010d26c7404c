// Python face of wire_paths: the route store (`STORE`, `RouteStore`, `StoredRoute`, `pipe_key`,
// `_close`) and the painter installer `patch_wire_paths`.
//
// Values are converted at this boundary: a position is any sequence of exactly two items that
// `float()` accepts; a route is a list of such positions; a key is the tuple of four texts that
// `pipe_key` returns. Anything else raises TypeError and leaves the store unchanged.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "core/wire_paths/wire_paths.hpp"
#include "support/py_convert.hpp"
#include "support/py_errors.hpp"
#include "support/py_log.hpp"

#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace plexora::wires {
namespace {

// Converts one Python position for all callers here; `what` names the value in the error text, so
// a bad `src_pos` and a bad route point can be told apart. NaN passes, and a route stored with a
// NaN end then never matches, because `closeTo` is false for NaN.
Point toPoint(py::handle value, const char* what)
{
    // Text and bytes are sequences too and have to be refused by name: "12" would otherwise be
    // read as the point (1.0, 2.0).
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) || !py::isinstance<py::sequence>(value))
        raise(PyExc_TypeError, std::string(what) + " must be an (x, y) pair, not " + pyTypeName(value));
    const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
    if (py::len(items) != 2)
        raise(PyExc_TypeError, std::string(what) + " must hold exactly two numbers, not " + std::to_string(py::len(items)));
    try {
        // `py::float_` converts as Python's `float()` does, so integers and numeric texts pass:
        // ("1", 2) becomes (1.0, 2.0).
        return {py::float_(items[0]).cast<double>(), py::float_(items[1]).cast<double>()};
    } catch (py::error_already_set& error) {
        // Whatever Python error the item access or the conversion raised, such as the ValueError
        // for "a", is turned into a TypeError that keeps the original message.
        raise(PyExc_TypeError, std::string(what) + " must hold two numbers: " + error.what());
    }
}

py::tuple fromPoint(const Point& point) { return py::make_tuple(point.x, point.y); }

// Accepts a real list only, so a tuple or an array of points is refused. The length is not
// checked: an empty list gives an empty vector, and `put` decides what fewer than two points mean.
// The result is complete before a caller assigns it, so one bad item leaves the caller's old
// points as they were.
std::vector<Point> toPoints(py::handle value)
{
    if (!py::isinstance<py::list>(value))
        raise(PyExc_TypeError, "points must be a list, not " + pyTypeName(value));
    std::vector<Point> points;
    for (py::handle item : value)
        points.push_back(toPoint(item, "every route point"));
    return points;
}

// Builds a new list of new tuples on every call, so a Python caller that edits the result does not
// reach the C++ points.
py::list fromPoints(const std::vector<Point>& points)
{
    py::list list;
    for (const Point& point : points)
        list.append(fromPoint(point));
    return list;
}

/// The canonical key in `value`, or none when it is not a tuple of four texts.
std::optional<PipeKey> asKey(py::handle value)
{
    // The length test also bounds the loop below: `i` cannot run past the four places of the key.
    if (!py::isinstance<py::tuple>(value) || py::len(value) != 4)
        return std::nullopt;
    PipeKey key;
    std::size_t i = 0;
    for (py::handle part : value) {
        if (!py::isinstance<py::str>(part))
            return std::nullopt;
        key[i++] = part.cast<std::string>();
    }
    return key;
}

// The strict form of `asKey`, for calls that write entries (`put`, `replace_all`). Lookup and
// `discard` use `asKey` directly and treat an unusable key as one with no route.
PipeKey requireKey(py::handle value)
{
    std::optional<PipeKey> key = asKey(value);
    if (!key)
        raise(PyExc_TypeError, "a route key must be a pipe_key() tuple of four strings");
    return *key;
}

py::tuple fromKey(const PipeKey& key) { return py::make_tuple(key[0], key[1], key[2], key[3]); }

// Takes only str, without converting other objects to text; a number used as a node id raises
// instead of becoming a key that looks right.
std::string requireText(py::handle value, const char* parameter)
{
    if (!py::isinstance<py::str>(value))
        raise(PyExc_TypeError, std::string("pipe_key() argument '") + parameter + "' must be str, not "
                  + pyTypeName(value));
    return value.cast<std::string>();
}

// Constructor of the Python class. The braces evaluate from left to right, so with several bad
// arguments the error for `points` is the one raised. A record with fewer than two points can be
// built.
StoredRoute makeRoute(py::handle points, py::handle srcPos, py::handle dstPos)
{
    return {toPoints(points), toPoint(srcPos, "src_pos"), toPoint(dstPos, "dst_pos")};
}

void initStoredRoute(py::module_& m)
{
    // The getters return copies: `r.points.append(...)` changes a temporary list, and only
    // assigning a whole list changes the record. Each setter converts first and assigns
    // afterwards, so a refused value leaves the field as it was.
    py::class_<StoredRoute>(m, "StoredRoute", "A recorded pipe route and its end-node positions.")
        .def(py::init(&makeRoute), py::arg("points"), py::arg("src_pos"), py::arg("dst_pos"))
        .def_property(
            "points", [](const StoredRoute& r) { return fromPoints(r.points); },
            [](StoredRoute& r, py::handle v) { r.points = toPoints(v); })
        .def_property(
            "src_pos", [](const StoredRoute& r) { return fromPoint(r.src_pos); },
            [](StoredRoute& r, py::handle v) { r.src_pos = toPoint(v, "src_pos"); })
        .def_property(
            "dst_pos", [](const StoredRoute& r) { return fromPoint(r.dst_pos); },
            [](StoredRoute& r, py::handle v) { r.dst_pos = toPoint(v, "dst_pos"); })
        .def("__repr__", [](const StoredRoute& r) {
            // The values go through Python's own `repr`, so numbers print as Python floats, for
            // example `src_pos=(0.0, 1.5)`.
            return "StoredRoute(points=" + py::repr(fromPoints(r.points)).cast<std::string>()
                   + ", src_pos=" + py::repr(fromPoint(r.src_pos)).cast<std::string>()
                   + ", dst_pos=" + py::repr(fromPoint(r.dst_pos)).cast<std::string>() + ")";
        });
}

// The methods take plain handles, which accept any object, so that a bad value reaches the
// converters above and gets their message instead of pybind11's generic one about argument types.
void initRouteStore(py::module_& m)
{
    py::class_<RouteStore>(m, "RouteStore", "Sidecar map of pipe id → orthogonal polyline.")
        .def(py::init<>())
        .def(
            "put",
            [](RouteStore& store, py::handle key, py::handle points, py::handle srcPos, py::handle dstPos) {
                // Every argument is converted before the body of `put` runs. The key check and the
                // move of `route` may happen in either order, which does no harm: `route` is
                // local, and a refused key throws before the store is touched.
                const Point src = toPoint(srcPos, "src_pos");
                const Point dst = toPoint(dstPos, "dst_pos");
                std::vector<Point> route = toPoints(points);
                store.put(requireKey(key), std::move(route), src, dst);
            },
            py::arg("key"), py::arg("points"), py::arg("src_pos"), py::arg("dst_pos"),
            "Record a route (two points or more) under key; fewer points remove the entry.")
        .def(
            "get_if_valid",
            [](RouteStore& store, py::handle key, py::handle srcPos, py::handle dstPos) -> py::object {
                // Positions are converted before the key is looked at, so a malformed position
                // raises even when the key could not have matched.
                const Point src = toPoint(srcPos, "src_pos");
                const Point dst = toPoint(dstPos, "dst_pos");
                const std::optional<PipeKey> canonical = asKey(key);
                if (!canonical)
                    return py::none();
                // This read can change the store: a route whose end has moved is erased here, and
                // moving the node back does not restore it.
                const auto route = store.getIfValid(*canonical, src, dst);
                return route ? py::object(fromPoints(*route)) : py::none();
            },
            py::arg("key"), py::arg("src_pos"), py::arg("dst_pos"),
            "A copy of the route while both end nodes are where they were; a stale route is dropped.")
        .def(
            "discard",
            [](RouteStore& store, py::handle key) {
                if (const auto canonical = asKey(key))
                    store.discard(*canonical);
            },
            py::arg("key"), "Remove the route under key, if any.")
        .def("clear", &RouteStore::clear, "Remove every route.")
        .def(
            "replace_all",
            [](RouteStore& store, py::iterable routes) {
                // The whole iterable is read and checked into a local list first. An error at the
                // third item therefore leaves the old contents complete, and a generator that
                // reads the store while it runs still sees them.
                std::vector<std::pair<PipeKey, StoredRoute>> entries;
                for (py::handle item : routes) {
                    // A two-letter text has length 2 as well, so text is excluded explicitly.
                    if (!py::isinstance<py::sequence>(item) || py::isinstance<py::str>(item) || py::len(item) != 2)
                        raise(PyExc_TypeError, "replace_all() items must be (key, StoredRoute) pairs");
                    const py::sequence pair = py::reinterpret_borrow<py::sequence>(item);
                    const py::object route = pair[1];
                    if (!py::isinstance<StoredRoute>(route))
                        raise(PyExc_TypeError, "replace_all() values must be StoredRoute records");
                    // The cast copies the record, so later edits to the Python object do not
                    // change the stored route.
                    entries.emplace_back(requireKey(pair[0]), route.cast<StoredRoute>());
                }
                store.replaceAll(entries);
            },
            py::arg("routes"), "Replace the whole contents with the (key, StoredRoute) pairs, at once.")
        .def_property_readonly(
            "_routes",
            [](const RouteStore& store) {
                // Keys and records are copied, so changing the dict or a record in it leaves the
                // store alone. Entries come in key order, the order of the underlying map.
                py::dict routes;
                for (const auto& [key, route] : store.routes())
                    routes[fromKey(key)] = py::cast(route);
                return routes;
            },
            "A snapshot of the contents: key -> StoredRoute.");
}

} // namespace
} // namespace plexora::wires

PYBIND11_MODULE(wire_paths, m)
{
    using namespace plexora::wires;
    m.doc() = "Stored orthogonal pipe routes and the pipe painter that draws them.";

    initStoredRoute(m);
    initRouteStore(m);

    // A plain float copied at load time; assigning another value to it in Python does not change
    // the tolerance the C++ code uses.
    m.attr("_POS_TOL") = kPosTol;
    // The `reference` policy leaves ownership in C++, so Python never deletes the process-wide
    // store. The cast needs the `RouteStore` type to be registered, hence its place after
    // `initRouteStore`.
    m.attr("STORE") = py::cast(&store(), py::return_value_policy::reference);
    m.attr("logger") = plexora::log::pythonLogger(kLoggerName);

    m.def(
        "pipe_key",
        [](py::handle outputNodeId, py::handle outputPort, py::handle inputNodeId, py::handle inputPort) {
            // C++ does not fix the order in which these arguments are evaluated, so with several
            // wrong arguments any one of them may be the one named in the error.
            return fromKey(pipeKey(requireText(outputNodeId, "output_node_id"), requireText(outputPort, "output_port"),
                                   requireText(inputNodeId, "input_node_id"), requireText(inputPort, "input_port")));
        },
        py::arg("output_node_id"), py::arg("output_port"), py::arg("input_node_id"), py::arg("input_port"),
        "Canonical key for a directed connection.");
    m.def(
        "_close",
        [](py::handle a, py::handle b, double tol) { return closeTo(toPoint(a, "a"), toPoint(b, "b"), tol); },
        py::arg("a"), py::arg("b"), py::arg("tol") = kPosTol,
        "Whether both coordinates differ by at most tol.");
    m.def("patch_wire_paths", &patchWirePaths,
          "Paint stored orthogonal polylines from the pipe item's draw_path (installed once).");
}
