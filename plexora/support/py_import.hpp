#pragma once
// Imports of the Python packages a module cannot do without (numpy, OpenCV, ...).

#include <pybind11/pybind11.h>

namespace plexora {

/// Imports `package` for the module `neededBy`. When the package is missing, raises ImportError
/// (pybind11::import_error, which module initialisation passes on as it stands) saying which
/// package, which interpreter lacks it, and which interpreter the build was made for: the usual
/// cause is a `python3.11` on the PATH that is not the system's. Needs the GIL.
pybind11::module_ importRequired(const char* package, const char* neededBy);

} // namespace plexora
