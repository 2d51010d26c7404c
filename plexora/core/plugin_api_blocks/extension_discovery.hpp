#pragma once
// Which installed distributions are host extensions ("orvane-ext*", other than this package and
// the host SDK), which top-level packages each provides, the short name its nodes are grouped
// under, and where each package's API description files ("api.pyi", then "api.py") lie. Nothing
// here imports an extension: folders come from the import system's module lookup (find_spec) and
// names from package metadata. Nothing is cached, so each call sees what is installed now.
// Nothing here logs. Needs the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::pluginapi {

/// The module's logger name; the node source logs through it.
inline constexpr const char* kLoggerName = "orvane_ext_plexora.core.plugin_api_blocks";

/// "orvane-ext-plexora", "orvane_ext_plexora", "orvane-extension-sdk", "orvane_extension_sdk".
PLEXORA_API pybind11::frozenset skipDistNames();
/// "orvane_ext_plexora", "orvane_extension_sdk".
PLEXORA_API pybind11::frozenset skipImportNames();
/// The host SDK's decorator and base-class names, never offered as API functions.
PLEXORA_API pybind11::frozenset skipApiNames();

/// Trimmed, lower case, "_" as "-".
PLEXORA_API pybind11::str normDistName(pybind11::handle name);
/// A normalised name that begins with "orvane-ext" and is not skipped.
PLEXORA_API bool isOrvaneExtDistribution(pybind11::handle name);
/// "orvane-ext-tissue-counter" -> "tissue_counter"; "extension" when nothing remains.
PLEXORA_API pybind11::str extensionShortName(pybind11::handle name);
/// The distribution's "top_level.txt" names (trimmed, none beginning with "_"), else its `Name`
/// with "-" as "_"; possibly empty.
PLEXORA_API pybind11::list importNamesForDistribution(pybind11::handle dist);
/// Extension records (dicts with `dist_name`, `import_name`, `short_name`), one per import name,
/// from installed metadata and then from "orvane_ext*" modules on the import path, sorted by
/// short name (code-point order, stable).
PLEXORA_API pybind11::list iterInstalledOrvaneExtPackages();

/// The folder of an importable name, found without importing it; None when unknown.
PLEXORA_API pybind11::object packageDir(pybind11::handle importName);
/// (stub path or None, source path or None) in that folder.
PLEXORA_API pybind11::tuple apiPaths(pybind11::handle importName);
/// The existing API files, stub first (zero to two paths).
PLEXORA_API pybind11::list apiSourceFiles(pybind11::handle importName);
/// The file as strict UTF-8 text; "" when it cannot be opened. A decoding error reaches the caller.
PLEXORA_API pybind11::str readText(pybind11::handle path);
/// Imports `<name>.api`, else `<name>.API`; None when both fail.
PLEXORA_API pybind11::object loadApiModule(pybind11::handle importName);

} // namespace plexora::pluginapi
