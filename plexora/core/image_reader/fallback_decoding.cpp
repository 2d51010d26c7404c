/*
 * Decodes a TIFF file through a chain of Python imaging libraries and normalises the array that
 * comes back. readTiffWithoutOpencv checks the file, then walks kReaders until one gives an array;
 * an ordinary exception or None moves it on to the next. toCv2Layout then works in a fixed order:
 * channels are put blue first, the unchanged mode returns, and grey or colour reads settle the
 * channel count before scaleToUint8 sets the sample depth.
 */
#include "core/image_reader/fallback_decoding.hpp"

#include "core/image_reader/tiff_probe.hpp"
#include "support/py_errors.hpp"
#include "support/py_log.hpp"

#include <array>
#include <optional>
#include <string>

namespace py = pybind11;

namespace plexora::imaging {
namespace {

// OpenCV's reading modes that change the result; every other value reads as colour.
constexpr long long kImreadUnchanged = -1;
constexpr long long kImreadGrayscale = 0;
constexpr long long kImreadColor = 1;

// BT.601 luma weights, applied in float32 like OpenCV's colour conversion.
constexpr double kWeightBlue = 0.114;
constexpr double kWeightGreen = 0.587;
constexpr double kWeightRed = 0.299;

py::module_ numpy() { return py::module_::import("numpy"); }

bool isNonEmptyArray(const py::object& value)
{
    return py::isinstance(value, numpy().attr("ndarray")) && value.attr("size").cast<long long>() > 0;
}

long long ndim(const py::handle& arr) { return arr.attr("ndim").cast<long long>(); }

long long axisLength(const py::handle& arr, long long axis)
{
    return py::tuple(arr.attr("shape"))[static_cast<std::size_t>(axis < 0 ? ndim(arr) + axis : axis)]
        .cast<long long>();
}

// A 3-D array with 3 or 4 entries on its first axis and another length on its last one is
// taken as channels first and turned into (height, width, channels).
py::object moveChannelsLast(py::object arr)
{
    if (ndim(arr) != 3)
        return arr;
    const long long first = axisLength(arr, 0);
    const long long last = axisLength(arr, -1);
    // Shape (3, 480, 640) becomes (480, 640, 3), while (3, 480, 4) stays, since its last axis
    // already looks like channels.
    if ((first == 3 || first == 4) && last != 3 && last != 4)
        return numpy().attr("moveaxis")(arr, 0, -1);
    return arr;
}

py::object channelSlice(const py::object& arr, long long channel)
{
    return arr[py::make_tuple(py::ellipsis(), channel)];
}

long long readingMode(py::handle flags)
{
    if (flags.is_none())
        return kImreadColor;
    try {
        py::object value = py::module_::import("builtins").attr("int")(flags);
        int overflow = 0;
        const long long mode = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        // On overflow the call returns -1, which is also kImreadUnchanged, so the overflow flag
        // must be tested before the mode is used.
        return overflow != 0 ? kImreadColor : mode;
    } catch (py::error_already_set& err) {
        // KeyboardInterrupt and SystemExit do not derive from Exception, so they still propagate.
        if (!err.matches(PyExc_Exception))
            throw;
        return kImreadColor;
    }
}

void logReaderFailure(const char* readerName, py::handle path, const py::error_already_set& err)
{
    log::withArgs(log::Level::Debug, "%s failed for %s: %s", {py::str(readerName), path, err.value()});
}

using Reader = py::object (*)(py::handle);
struct NamedReader {
    const char* name;
    Reader read;
};
const std::array<NamedReader, 3> kReaders{{
    {"_imread_tifffile", &imreadTifffile},
    {"_imread_pillow", &imreadPillow},
    {"_imread_simpleitk", &imreadSimpleItk},
}};

} // namespace

void requireExactStr(py::handle value, const char* argName)
{
    if (!PyUnicode_CheckExact(value.ptr()))
        throw py::type_error(std::string(argName) + " must be str, not "
                             + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

void refuseDamagedTiff(py::handle path)
{
    // A name the file system cannot take is left to the decoders, which fail on it.
    const std::optional<std::string> fsPath = fileSystemPath(path);
    if (!fsPath)
        return;
    std::optional<std::string> reason;
    {
        // The path is already a C++ string, so the probe needs no Python object while other
        // threads run.
        py::gil_scoped_release release;
        reason = tiffDataShortfall(*fsPath);
    }
    if (reason)
        raise(PyExc_ValueError, "Damaged TIFF file " + py::repr(path).cast<std::string>() + ": " + *reason);
}

std::optional<std::string> fileSystemPath(py::handle path)
{
    try {
        return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        return std::nullopt;
    }
}

py::object imreadTifffile(py::handle path)
{
    requireExactStr(path, "path");
    py::object arr = py::module_::import("tifffile").attr("imread")(path);
    if (!isNonEmptyArray(arr))
        return py::none();
    arr = moveChannelsLast(arr);
    const long long dims = ndim(arr);
    if (dims > 3) {
        // Takes the first entry of each extra leading axis: for shape (5, 3, 480, 640) one zero
        // gives (3, 480, 640), which then becomes (480, 640, 3). The earlier moveChannelsLast call
        // did nothing for such an array because it acts only on 3-D ones.
        py::tuple leading(static_cast<std::size_t>(dims - 3));
        for (std::size_t i = 0; i < leading.size(); ++i)
            leading[i] = py::int_(0);
        arr = moveChannelsLast(arr[leading]);
    }
    return arr;
}

py::object imreadPillow(py::handle path)
{
    requireExactStr(path, "path");
    // The from-list "Image" makes Python load the submodule; importing PIL alone need not set that
    // attribute.
    py::object image_module = py::module_::import("builtins").attr("__import__")(
        "PIL", py::none(), py::none(), py::make_tuple("Image"), 0).attr("Image");
    py::object image = image_module.attr("open")(path);
    py::object opened = image.attr("__enter__")();
    py::object arr;
    try {
        // Pillow opens images lazily, so the pixels must be decoded and copied into numpy before
        // __exit__ closes the file.
        opened.attr("load")();
        arr = numpy().attr("array")(opened);
    } catch (...) {
        image.attr("__exit__")(py::none(), py::none(), py::none());
        throw;
    }
    image.attr("__exit__")(py::none(), py::none(), py::none());
    return isNonEmptyArray(arr) ? arr : py::none();
}

py::object imreadSimpleItk(py::handle path)
{
    requireExactStr(path, "path");
    py::module_ sitk = py::module_::import("SimpleITK");
    py::object arr = sitk.attr("GetArrayFromImage")(sitk.attr("ReadImage")(path));
    if (!isNonEmptyArray(arr))
        return py::none();
    const long long dims = ndim(arr);
    // SimpleITK puts the slice axis first, so a single slice (1, 480, 640) becomes (480, 640); a
    // longer first axis is kept.
    if ((dims == 3 || dims == 4) && axisLength(arr, 0) == 1)
        return arr[py::int_(0)];
    return arr;
}

py::object readTiffWithoutOpencv(py::handle path, py::handle flags)
{
    requireExactStr(path, "path");
    refuseDamagedTiff(path);
    for (const NamedReader& reader : kReaders) {
        py::object arr;
        try {
            arr = reader.read(path);
        } catch (py::error_already_set& err) {
            // Running out of memory is no failure of one reader that the next could mend.
            if (!err.matches(PyExc_Exception) || err.matches(PyExc_MemoryError))
                throw;
            logReaderFailure(reader.name, path, err);
            continue;
        }
        if (arr.is_none())
            continue;
        // This stands outside the try block, so a layout error does not start the next reader.
        return toCv2Layout(arr, flags);
    }
    return py::none();
}

py::object toCv2Layout(py::handle input, py::handle flags)
{
    py::module_ np = numpy();
    py::object arr = np.attr("ascontiguousarray")(input);
    const long long mode = readingMode(flags);

    if (ndim(arr) == 3) {
        const long long channels = axisLength(arr, -1);
        // Red-first pixels are reversed, [10, 20, 30] to [30, 20, 10]; with four channels the
        // index list keeps alpha last. The reversed slice is a view with a negative stride, so
        // later steps must make it contiguous.
        if (channels == 3)
            arr = arr[py::make_tuple(py::ellipsis(), py::slice(py::none(), py::none(), py::int_(-1)))];
        else if (channels == 4)
            arr = arr[py::make_tuple(py::ellipsis(), py::list(py::make_tuple(2, 1, 0, 3)))];
    }

    // Returns before any scaling, so 16-bit samples stay 16-bit.
    if (mode == kImreadUnchanged)
        return np.attr("ascontiguousarray")(arr);

    // One or two samples per pixel (grey, grey and alpha): the grey samples are the image.
    if (ndim(arr) == 3 && axisLength(arr, -1) < 3)
        arr = channelSlice(arr, 0);

    if (mode == kImreadGrayscale) {
        // Three axes here mean at least three channels, already blue first. Blue 100, green 150
        // and red 200 weigh to 11.4 + 88.05 + 59.8 = 159.25; alpha takes no part.
        if (ndim(arr) == 3) {
            py::object f32 = np.attr("float32");
            py::object blue = channelSlice(arr, 0).attr("astype")(f32);
            py::object green = channelSlice(arr, 1).attr("astype")(f32);
            py::object red = channelSlice(arr, 2).attr("astype")(f32);
            arr = py::float_(kWeightBlue) * blue + py::float_(kWeightGreen) * green
                + py::float_(kWeightRed) * red;
        }
        // The grey samples of a two-sample image are a strided view: OpenCV draws only into
        // contiguous images.
        return np.attr("ascontiguousarray")(scaleToUint8(arr));
    }

    if (ndim(arr) == 2)
        arr = np.attr("stack")(py::make_tuple(arr, arr, arr), py::arg("axis") = -1);
    else if (ndim(arr) == 3 && axisLength(arr, -1) == 4)
        arr = arr[py::make_tuple(py::ellipsis(), py::slice(py::none(), py::int_(3), py::none()))];
    return scaleToUint8(np.attr("ascontiguousarray")(arr));
}

py::object scaleToUint8(py::handle input)
{
    py::module_ np = numpy();
    py::object arr = py::reinterpret_borrow<py::object>(input);
    py::object dtype = arr.attr("dtype");
    // The same array is returned, not a copy, so the result shares memory with the input.
    if (dtype.equal(np.attr("uint8")))
        return arr;

    py::object infoMax = py::none();
    if (np.attr("issubdtype")(dtype, np.attr("integer")).cast<bool>())
        infoMax = py::float_(np.attr("iinfo")(dtype).attr("max"));

    py::object finite = np.attr("asarray")(arr, py::arg("dtype") = np.attr("float32"));
    double vmax = 0.0;
    double vmin = 0.0;
    // numpy raises when asked for the maximum of an empty array, so both limits stay 0 then.
    if (finite.attr("size").cast<long long>() > 0) {
        vmax = py::float_(finite.attr("max")()).cast<double>();
        vmin = py::float_(finite.attr("min")()).cast<double>();
    }

    const py::float_ full(255.0);
    py::object scaled;
    // An integer image with a maximum above 1 is divided by its type's maximum: 32768 in uint16
    // gives about 127.5. Values within 0..1 are multiplied by 255, integer ones too, so a 0/1 mask
    // becomes 0/255. Other ranges are stretched: with -2..6, the value 2 gives 4 / 8 * 255 =
    // 127.5. A float image holding only 7 has no range to stretch and becomes mid-grey 128.
    if (!infoMax.is_none() && vmax > 1.0)
        scaled = finite / infoMax * full;
    else if (vmax <= 1.0 && vmin >= 0.0)
        scaled = finite * full;
    else if (vmax - vmin > 0)
        scaled = (finite - py::float_(vmin)) / py::float_(vmax - vmin) * full;
    else
        scaled = np.attr("full_like")(finite, 128.0);
    // Clipping comes first because negative integers give negative results that uint8 cannot hold;
    // the cast then drops the fraction, so 127.5 becomes 127.
    return np.attr("clip")(scaled, 0, 255).attr("astype")(np.attr("uint8"));
}

} // namespace plexora::imaging
