// Python face of the canvas adaptation: the patch driver, the viewer hardening (None is accepted
// and ignored; viewers are reached from C++), and the small colour and style-sheet helpers.

#include <pybind11/pybind11.h>

#include "core/canvas_patches/canvas_patches.hpp"
#include "core/canvas_patches/style_sheet.hpp"

namespace py = pybind11;

namespace {

/// A stand-in for an enumeration member that only offers `value`: an immutable tuple.
class RgbTuple {
public:
    // Converts as Python's tuple() does, so a list or generator is accepted too, and later changes
    // to a passed list do not show here.
    explicit RgbTuple(const py::iterable& rgb)
        : m_value(py::tuple(rgb))
    {
    }
    const py::tuple& value() const { return m_value; }
    void setValue(const py::iterable& rgb) { m_value = py::tuple(rgb); }

private:
    py::tuple m_value;
};

// Expects a mapping of selectors to mappings of properties and writes both in their items() order.
// {"QLabel": {"color": "red"}} becomes the lines "QLabel {", "  color:red;" and "}"; an empty
// mapping gives an empty text.
py::str dictToStylesheet(const py::handle& style)
{
    std::string text;
    for (const py::handle& block : style.attr("items")()) {
        // The borrow does no conversion, so items() must yield real tuples, as a dict does.
        const py::tuple pair = py::reinterpret_borrow<py::tuple>(block);
        text += py::str(pair[0]).cast<std::string>() + " {\n";
        for (const py::handle& prop : pair[1].attr("items")()) {
            const py::tuple entry = py::reinterpret_borrow<py::tuple>(prop);
            // Going through str() lets values be numbers as well as texts: 4 is written as "4".
            text += "  " + py::str(entry[0]).cast<std::string>() + ":" + py::str(entry[1]).cast<std::string>() + ";\n";
        }
        text += "}\n";
    }
    return py::str(text);
}

} // namespace

PYBIND11_MODULE(canvas_patches, m)
{
    m.doc() = "Run-time adjustments of the node-graph framework for the Plexora canvas.";

    py::class_<RgbTuple>(m, "_RgbTuple")
        .def(py::init<const py::iterable&>(), py::arg("rgb"))
        .def_property("value", &RgbTuple::value, &RgbTuple::setValue)
        .def("__iter__", [](const RgbTuple& self) { return self.value().attr("__iter__")(); })
        .def("__repr__", [](const RgbTuple& self) {
            return "_RgbTuple" + py::repr(self.value()).cast<std::string>();
        });

    m.def("ensure_canvas_patches", &plexora::canvas::ensureCanvasPatches,
          "Applies the canvas adjustments once per process; True when all are in place.");
    m.def(
        "harden_node_viewer",
        [](const py::object& viewer) {
            // None returns without doing anything; every other argument raises TypeError, because
            // no viewer type is bound in this module.
            if (!viewer.is_none())
                throw py::type_error("harden_node_viewer takes a canvas viewer; viewers are reached from C++");
        },
        py::arg("viewer"));
    m.def("_border_color_rgb", [] {
        const plexora::canvas::Rgb rgb = plexora::canvas::borderColorRgb();
        return py::make_tuple(rgb[0], rgb[1], rgb[2]);
    });
    m.def("_dict_to_stylesheet", &dictToStylesheet, py::arg("style_dict"));
    m.def("_fail_patch_once", &plexora::canvas::testing::failPatchOnce, py::arg("number"));
    // Must follow the class registration above, since pybind11 can convert only a registered type.
    // The module holds one shared object, so assigning its value changes what everyone holding it
    // sees.
    m.attr("ITEM_BORDER_COLOR") = RgbTuple(py::make_tuple(65, 65, 65));
}
