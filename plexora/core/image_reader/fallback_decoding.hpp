#pragma once
// Reading TIFF files without OpenCV: tifffile, Pillow and SimpleITK are tried in this order, each
// imported only when its reader runs, and what they return is laid out the way OpenCV's reader
// would return it for the same reading flags (blue-green-red channel order, 8-bit samples for
// colour and grey reads, C-contiguous memory). All functions need the GIL.

#include "core/image_reader/image_reader.hpp"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace plexora::imaging {

/// Reads `path` (exactly a Python str) with the first fallback reader that succeeds and lays the
/// result out for `flags`; None when every reader failed (each failure is logged at debug level).
/// A file whose data cannot hold the image size it declares is refused first with a ValueError
/// naming the file as damaged (see tiffDataShortfall). Errors of the layout conversion are not
/// caught.
PLEXORA_API pybind11::object readTiffWithoutOpencv(pybind11::handle path, pybind11::handle flags);

/// Raises ValueError naming the file as damaged when the TIFF file `path` names cannot hold the
/// image size it declares (see tiffDataShortfall): a decoder fills what is missing with zeros,
/// and a few hundred bytes would become gigabytes of image. Any other file passes.
PLEXORA_API void refuseDamagedTiff(pybind11::handle path);

/// The three readers: an array with elements, or None; they raise what their library raises,
/// the import error of a missing library included.
PLEXORA_API pybind11::object imreadTifffile(pybind11::handle path);
PLEXORA_API pybind11::object imreadPillow(pybind11::handle path);
PLEXORA_API pybind11::object imreadSimpleItk(pybind11::handle path);

/// `arr` in OpenCV's layout for the reading flags: -1 unchanged (channels reordered only), 0 one
/// 8-bit grey channel, anything else three 8-bit channels.
PLEXORA_API pybind11::object toCv2Layout(pybind11::handle arr, pybind11::handle flags);

/// `arr` scaled to uint8: by its integer type's range, from 0..1, or from its own range.
PLEXORA_API pybind11::object scaleToUint8(pybind11::handle arr);

/// The file-system bytes of the name `path` (os.fsencode), or nullopt when the name cannot be
/// encoded.
PLEXORA_API std::optional<std::string> fileSystemPath(pybind11::handle path);

/// Raises TypeError naming `argName` unless `value` is exactly a Python str.
PLEXORA_API void requireExactStr(pybind11::handle value, const char* argName);

} // namespace plexora::imaging
