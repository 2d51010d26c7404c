#pragma once
// The guarded image reader: a drop-in for OpenCV's image-reading callable that cleans up the file
// name, probes TIFF headers first and keeps colour-filter-array files (and, when another decoder
// is available, TIFF files of unknown kind) away from OpenCV, which can crash on them. Every other
// file goes to OpenCV, and an array it returns comes back as a fresh C-contiguous copy.
// All functions need the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::imaging {

/// Registers the drop-in's Python type in `module` (done once, by the image_reader module).
PLEXORA_API void registerSafeImread(pybind11::module_& module);

/// The drop-in for `original`: a callable (filename, flags=None) that carries the wrapped
/// reader's name, documentation and `__wrapped__`, and `_plx_safe_imread` = True. Where the
/// reader returns None it raises, naming the path: FileNotFoundError when nothing is there,
/// else ValueError (a node fails where the read failed). A TIFF file (known by its content) whose
/// data cannot hold the size it declares is refused before any decoder runs (refuseDamagedTiff),
/// and a read that runs out of memory raises MemoryError naming the file. Returns
/// `original` itself when it already carries a true `_plx_safe_imread`. The image_reader module
/// must have been imported (it registers the drop-in's type).
PLEXORA_API pybind11::object wrapCv2Imread(pybind11::object original);

/// The file name as cleaned text (path-like and bytes accepted, white space stripped); raises
/// ValueError when it is None or empty.
PLEXORA_API pybind11::str requireFilename(pybind11::handle filename);

/// True when the name (exactly a str) ends in ".tif" or ".tiff", in any case.
PLEXORA_API bool isTiffPath(pybind11::handle path);

/// True when the file must not reach OpenCV (see the routing rules in image_reader.cpp).
PLEXORA_API bool shouldAvoidCv2Tiff(pybind11::handle path);

/// True when tifffile, Pillow or SimpleITK can be imported.
PLEXORA_API bool hasNonCv2TiffReader();

/// The photometric value of the file named by `path` (exactly a str), or None.
PLEXORA_API pybind11::object tiffPhotometric(pybind11::handle path);

} // namespace plexora::imaging
