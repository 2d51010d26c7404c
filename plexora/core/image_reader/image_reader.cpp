#include "core/image_reader/image_reader.hpp"

#include "core/image_reader/fallback_decoding.hpp"
#include "core/image_reader/tiff_probe.hpp"
#include "support/py_errors.hpp"
#include "support/py_log.hpp"

#include <array>
#include <new>

namespace py = pybind11;

namespace plexora::imaging {
namespace {

constexpr const char* kMarker = "_plx_safe_imread";
constexpr const char* kEmptyFilename =
    "filename is empty. Enter a path in the input widget or connect an input port.";

bool isSafeReader(const py::object& candidate)
{
    try {
        return py::bool_(candidate.attr(kMarker)).cast<bool>();
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_AttributeError))
            throw;
        return false;
    }
}

// OpenCV answers a path it cannot read with None; a node must fail there, naming the path,
// instead of passing None on as its image.
[[noreturn]] void raiseNothingRead(const py::str& path)
{
    const std::string shown = py::repr(path).cast<std::string>();
    if (!py::module_::import("os").attr("path").attr("exists")(path).cast<bool>())
        raise(PyExc_FileNotFoundError, "No image file at " + shown);
    raise(PyExc_ValueError, "Could not read an image from " + shown + " (not an image, or a format OpenCV cannot decode)");
}

// The drop-in over one reader; Python gives it the reader's metadata through functools.
class SafeImread {
public:
    explicit SafeImread(py::object original)
        : m_original(std::move(original))
    {
    }

    py::object operator()(py::handle filename, py::handle flags) const;

private:
    py::object read(const py::str& path, py::handle flags) const;

    py::object m_original;
};

py::object SafeImread::operator()(py::handle filename, py::handle flags) const
{
    py::str path = requireFilename(filename);
    // OpenCV knows a TIFF file by its content, whatever its name: every file is looked into.
    refuseDamagedTiff(path);
    try {
        return read(path, flags);
    } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_MemoryError))
            throw;
    } catch (const std::bad_alloc&) {
    }
    raise(PyExc_MemoryError, "Not enough memory to read the image " + py::repr(path).cast<std::string>());
}

py::object SafeImread::read(const py::str& path, py::handle flags) const
{
    if (shouldAvoidCv2Tiff(path)) {
        py::object image = readTiffWithoutOpencv(path, flags);
        if (!image.is_none())
            return image;
        log::withArgs(log::Level::Warning,
                      "TIFF %s could not be read with a non-OpenCV decoder; skipping cv2.imread to avoid a "
                      "possible crash (PhotometricInterpretation=CFA/32803).",
                      {path});
        // Nothing was read: the reading node fails here, naming the file, rather than passing
        // None on as its image.
        raise(PyExc_ValueError, "Could not read the TIFF image " + py::repr(path).cast<std::string>()
                                    + ": it is a CFA image that no decoder other than OpenCV could read");
    }

    py::object result = flags.is_none() ? m_original(path) : m_original(path, flags);
    if (result.is_none())
        raiseNothingRead(path);
    py::module_ np = py::module_::import("numpy");
    if (!py::isinstance(result, np.attr("ndarray")))
        return result;
    return np.attr("ascontiguousarray")(result.attr("copy")());
}

} // namespace

void registerSafeImread(py::module_& module)
{
    py::class_<SafeImread>(module, "SafeImread", py::dynamic_attr())
        .def("__call__", &SafeImread::operator(), py::arg("filename"), py::arg("flags") = py::none());
}

py::object wrapCv2Imread(py::object original)
{
    if (isSafeReader(original))
        return original;
    py::object dropIn = py::cast(SafeImread(original));
    py::module_::import("functools").attr("update_wrapper")(dropIn, original);
    py::setattr(dropIn, kMarker, py::bool_(true));
    return dropIn;
}

py::str requireFilename(py::handle filename)
{
    if (filename.is_none())
        throw py::value_error(kEmptyFilename);
    py::object value = py::reinterpret_borrow<py::object>(filename);
    try {
        value = py::module_::import("os").attr("fspath")(filename);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_TypeError))
            throw;
    }
    if (PyBytes_Check(value.ptr()))
        value = value.attr("decode")("utf-8", "surrogateescape");
    py::str text = py::str(value).attr("strip")();
    if (py::len(text) == 0)
        throw py::value_error(kEmptyFilename);
    return text;
}

bool isTiffPath(py::handle path)
{
    requireExactStr(path, "path");
    py::object lower = path.attr("lower")();
    return lower.attr("endswith")(py::make_tuple(".tif", ".tiff")).cast<bool>();
}

py::object tiffPhotometric(py::handle path)
{
    requireExactStr(path, "path");
    const std::optional<std::string> fsPath = fileSystemPath(path);
    if (!fsPath)
        return py::none();
    std::optional<std::uint64_t> value;
    {
        py::gil_scoped_release release;
        value = probeTiffPhotometric(*fsPath);
    }
    return value ? py::object(py::int_(*value)) : py::none();
}

// Route of a TIFF name: a CFA file never reaches OpenCV; a file of unknown kind goes to the
// other decoders when one of them is installed; any other photometric value goes to OpenCV.
bool shouldAvoidCv2Tiff(py::handle path)
{
    if (!isTiffPath(path))
        return false;
    py::object photometric = tiffPhotometric(path);
    if (photometric.is_none())
        return hasNonCv2TiffReader();
    return photometric.cast<std::uint64_t>() == kPhotometricCfa;
}

bool hasNonCv2TiffReader()
{
    static constexpr std::array<const char*, 3> kModules{"tifffile", "PIL", "SimpleITK"};
    py::object importer = py::module_::import("builtins").attr("__import__");
    for (const char* name : kModules) {
        try {
            importer(name);
            return true;
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
        }
    }
    return false;
}

} // namespace plexora::imaging
