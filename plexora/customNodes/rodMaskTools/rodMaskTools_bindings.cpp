// Python face of the rod-mask generator: `generate_multi_rod_mask`, a callable that carries its
// real signature (image_size, centers, tool_size, tool_angle=0, fill_value=1, **kwargs). Loading
// the module binds numpy as `np` and OpenCV as `cv2`, and fails when either is missing.

#include "customNodes/rodMaskTools/rod_mask.hpp"
#include "support/py_import.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <stdexcept>

namespace py = pybind11;
using namespace plexora::rodmask;

namespace {

// The callable object behind `generate_multi_rod_mask`; Python attributes give it its name
// and signature.
struct RodMaskGenerator {
    // Reads all Python arguments into C++ values, works out the placements, and only then
    // allocates and paints the mask. The result is a new `rows` x `columns` array holding 0
    // outside the rods.
    py::array_t<std::uint8_t> operator()(const py::object& imageSize, const py::object& centers,
                                         const py::object& toolSize, const py::object& toolAngle,
                                         const py::object& fillValue) const
    {
        // A built-in integer (bool included) is the width itself; anything else is indexed.
        const py::object width = PyLong_Check(toolSize.ptr()) ? toolSize : py::object(toolSize[py::int_(0)]);
        // Both 20 and (20, 5) give a width of 20. A Python float such as 20.0 is not a built-in
        // integer, so it is indexed and raises TypeError.
        const double rodWidth = py::float_(width).cast<double>();

        // `image_size` is read as (rows, columns), and further items, such as a channel count, are
        // ignored. `operator.index` refuses 480.0, which a plain integer conversion would accept.
        const py::ssize_t rows = py::int_(py::module_::import("operator").attr("index")(imageSize[py::int_(0)]))
                                     .cast<py::ssize_t>();
        const py::ssize_t columns = py::int_(py::module_::import("operator").attr("index")(imageSize[py::int_(1)]))
                                        .cast<py::ssize_t>();
        if (rows < 0 || columns < 0)
            throw py::value_error("negative dimensions are not allowed");
        const int height = rodHeight(rows, columns);

        py::module_ np = py::module_::import("numpy");
        auto points = py::array_t<float, py::array::c_style | py::array::forcecast>(
            np.attr("asarray")(centers, py::arg("dtype") = np.attr("float32")));
        // This must precede the two-dimensional access below. An empty list becomes a
        // one-dimensional array and fails here; an array of shape (0, 2) passes and is refused by
        // `sampleRodCenters`.
        if (points.ndim() != 2 || points.shape(1) != 2)
            throw py::value_error("centers must be a sequence of (x, y) points");
        std::vector<cv::Point2f> path;
        path.reserve(static_cast<std::size_t>(points.shape(0)));
        // `unchecked` drops the bounds test on each access; the shape test above is what keeps the
        // column indices 0 and 1 in range.
        auto view = points.unchecked<2>();
        for (py::ssize_t k = 0; k < points.shape(0); ++k)
            path.emplace_back(view(k, 0), view(k, 1));

        const double angle = py::float_(toolAngle).cast<double>();
        const double fill = py::float_(fillValue).cast<double>();
        std::vector<cv::Point2f> placements;
        try {
            // Sampling comes before the allocation, so a refused path or width costs no image.
            placements = sampleRodCenters(path, rodWidth);
        } catch (const std::invalid_argument& err) {
            throw py::value_error(err.what());
        }

        // A new array holds undefined memory, so it is zeroed before any rod is drawn.
        py::array_t<std::uint8_t> mask({rows, columns});
        std::fill_n(mask.mutable_data(), mask.size(), std::uint8_t{0});
        if (rows > 0 && columns > 0) {
            // `canvas` wraps the array's memory without copying, so the rods land directly in
            // `mask`. No row step is given, which fits because a new array has tightly packed
            // rows.
            cv::Mat canvas(static_cast<int>(rows), static_cast<int>(columns), CV_8UC1, mask.mutable_data());
            // Other Python threads may run while the rods are painted. `fillRods` works on C++
            // values only, and the block ends, taking the lock back, before `mask` is returned.
            py::gil_scoped_release release;
            fillRods(canvas, placements, rodWidth, height, angle, fill);
        }
        return mask;
    }
};

// Builds the object that `inspect.signature` reports for the generator, whose `__call__` is
// compiled and has no Python signature to read.
py::object signature()
{
    py::module_ inspect = py::module_::import("inspect");
    py::object parameter = inspect.attr("Parameter");
    py::object positional = parameter.attr("POSITIONAL_OR_KEYWORD");
    py::list parameters;
    parameters.append(parameter("image_size", positional));
    parameters.append(parameter("centers", positional));
    parameters.append(parameter("tool_size", positional));
    // These defaults are for display; the ones that take effect are in the `__call__` binding, and
    // the two have to be kept equal.
    parameters.append(parameter("tool_angle", positional, py::arg("default") = 0));
    parameters.append(parameter("fill_value", positional, py::arg("default") = 1));
    parameters.append(parameter("kwargs", parameter.attr("VAR_KEYWORD")));
    return inspect.attr("Signature")(parameters);
}

} // namespace

PYBIND11_MODULE(_rodMaskTools, m)
{
    // `operator()` imports numpy by itself, so replacing `np` on the module does not change how
    // masks are made.
    m.attr("np") = plexora::importRequired("numpy", "rodMaskTools");
    m.attr("cv2") = plexora::importRequired("cv2", "rodMaskTools");

    // `dynamic_attr` gives instances a `__dict__`; without it the attribute assignments below
    // would fail. Extra keyword arguments are accepted and ignored.
    py::class_<RodMaskGenerator>(m, "_RodMaskGenerator", py::dynamic_attr())
        .def("__call__",
             [](const RodMaskGenerator& self, const py::object& imageSize, const py::object& centers,
                const py::object& toolSize, const py::object& toolAngle, const py::object& fillValue,
                const py::kwargs&) { return self(imageSize, centers, toolSize, toolAngle, fillValue); },
             py::arg("image_size"), py::arg("centers"), py::arg("tool_size"), py::arg("tool_angle") = 0,
             py::arg("fill_value") = 1);

    // One stateless instance serves all calls. Its attributes make it look like a function of this
    // module.
    py::object generator = py::cast(RodMaskGenerator{});
    generator.attr("__name__") = "generate_multi_rod_mask";
    generator.attr("__qualname__") = "generate_multi_rod_mask";
    generator.attr("__module__") = m.attr("__name__");
    generator.attr("__doc__") = py::none();
    generator.attr("__signature__") = signature();
    m.attr("generate_multi_rod_mask") = generator;
}
