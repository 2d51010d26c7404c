#pragma once
// `test_package_wrap`: test-wraps one package with the settings of a would-be settings entry and
// reports whether it imports, how many functions the binder lists, how many get a node class and
// which fail. The binder works in a throw-away cache folder unless the caller names one; the
// throw-away folder is removed when the run ends. Needs the GIL.

#include "core/binder_settings/auto_wrapper_manager.hpp"

#include <pybind11/pybind11.h>

namespace plexora::binder {

/// The report: a dict with exactly "ok", "import_ok", "discovered", "created", "failed",
/// "failures" (dicts with "name" and "error") and "message". Arguments of the wrong type raise
/// TypeError before anything runs; every other outcome is reported, not raised.
PLEXORA_API pybind11::dict testPackageWrap(pybind11::handle packageName, pybind11::handle identifierBase,
                                           pybind11::handle includePatterns, pybind11::handle excludePatterns,
                                           pybind11::handle maxFunctions, pybind11::handle cacheDir,
                                           pybind11::handle createNodes);

} // namespace plexora::binder
