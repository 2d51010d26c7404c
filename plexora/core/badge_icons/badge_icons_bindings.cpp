// Python face of the badge module: the badge files and size, and the badge operations, which
// accept no node view (None) and then do nothing; node views are reached from C++.

#include <pybind11/pybind11.h>

#include "core/badge_icons/badge_icons.hpp"
#include "support/py_errors.hpp"

namespace py = pybind11;

PYBIND11_MODULE(badge_icons, m)
{
    using namespace plexora::badges;
    m.doc() = "Vector status and information badges on node views.";

    // The paths are worked out once, at import. toStdString() gives UTF-8, which pybind11 turns
    // into Python text.
    m.attr("_CURRENT_DIR") = moduleDir().toStdString();
    m.attr("ICON_ERROR") = iconError().toStdString();
    m.attr("ICON_VALID") = iconValid().toStdString();
    m.attr("ICON_STALE") = iconStale().toStdString();
    m.attr("ICON_INFO") = iconInfo().toStdString();
    m.attr("ICON_LOGICAL_SIZE") = kIconLogicalSize;

    // The argument check is the whole body, so no badge code runs. A lambda without a result also
    // reaches Python as None, so both helpers end alike.
    const auto noView = [](const py::object& nodeView) { plexora::requireNone(nodeView, "node views"); };
    const auto noViewNone = [](const py::object& nodeView) -> py::object {
        plexora::requireNone(nodeView, "node views");
        return py::none();
    };
    m.def("hide_pixmap_status_icon", noView, py::arg("node_view"));
    m.def("hide_status_vector_icon", noView, py::arg("node_view"));
    m.def("get_status_vector_icon", noViewNone, py::arg("node_view"));
    m.def("get_info_vector_icon", noViewNone, py::arg("node_view"));
    m.def("attach_info_vector_icon", noViewNone, py::arg("node_view"));
    m.def(
        "ensure_status_vector_icon",
        [](const py::object& nodeView, const py::object&) -> py::object {
            plexora::requireNone(nodeView, "node views");
            return py::none();
        },
        py::arg("node_view"), py::arg("svg_path") = py::none());
    // Unlike `ensure_status_vector_icon`, which takes any object, this needs an `svg_path` that
    // converts to std::string, so None is a TypeError although the value is not read.
    m.def(
        "set_status_vector_icon",
        [](const py::object& nodeView, const std::string&) -> py::object {
            plexora::requireNone(nodeView, "node views");
            return py::none();
        },
        py::arg("node_view"), py::arg("svg_path"));
    // Raises only when both arguments are given: a view with None as its item returns quietly,
    // like the null checks of the C++ placement functions.
    const auto place = [](const py::object& nodeView, const py::object& item, double, double) {
        if (!nodeView.is_none() && !item.is_none())
            throw py::type_error("node views and badges are reached from C++");
    };
    // The default offsets here and below repeat those declared in badge_icons.hpp; a change there
    // does not carry over by itself.
    m.def(
        "position_top_left_icon", place,
        py::arg("node_view"), py::arg("item"), py::arg("h_offset") = 2.0, py::arg("v_offset") = 1.0);
    m.def(
        "position_top_right_icon", place,
        py::arg("node_view"), py::arg("item"), py::arg("h_margin") = 4.0, py::arg("v_offset") = 0.0);
}
