// Python face of the image reader: the drop-in factory and the routing and decoding helpers
// under the names the rest of the system and the tests use.

#include "core/image_reader/fallback_decoding.hpp"
#include "core/image_reader/image_reader.hpp"
#include "core/image_reader/tiff_probe.hpp"

namespace py = pybind11;
using namespace plexora::imaging;

PYBIND11_MODULE(image_reader, m)
{
    registerSafeImread(m);

    m.attr("_PHOTOMETRIC_CFA") = py::int_(kPhotometricCfa);
    m.def("wrap_cv2_imread", &wrapCv2Imread, py::arg("original"));
    m.def("_require_filename", &requireFilename, py::arg("filename"));
    m.def("_is_tiff_path", &isTiffPath, py::arg("path"));
    m.def("_should_avoid_cv2_tiff", &shouldAvoidCv2Tiff, py::arg("path"));
    m.def("_has_non_cv2_tiff_reader", &hasNonCv2TiffReader);
    m.def("_tiff_photometric", &tiffPhotometric, py::arg("path"));
    m.def("_refuse_damaged_tiff", &refuseDamagedTiff, py::arg("path"));
    m.def("_read_tiff_without_opencv", &readTiffWithoutOpencv, py::arg("path"), py::arg("flags"));
    m.def("_imread_tifffile", &imreadTifffile, py::arg("path"));
    m.def("_imread_pillow", &imreadPillow, py::arg("path"));
    m.def("_imread_simpleitk", &imreadSimpleItk, py::arg("path"));
    m.def("_to_cv2_layout", &toCv2Layout, py::arg("arr"), py::arg("flags"));
    m.def("_scale_to_uint8", &scaleToUint8, py::arg("arr"));
}
