#pragma once
// The per-package metadata cache file of a library binder: one JSON file per package, package
// version and binder settings, named <package with "_" for ".">_<md5 of the key text>.json in the
// cache folder. The package name must be a dotted identifier, so the file stays in that folder;
// files are written atomically. Reading and writing never raise ordinary errors: they log and
// answer a miss. Needs the GIL.

#include "core/library_binder/function_metadata.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <string>

namespace plexora::binder {

inline constexpr const char* kWrapperVersion = "2.9.1";

/// The binder settings that name a cache file, as the binder holds them.
struct PLEXORA_INTERNAL CacheSettings {
    pybind11::object packageName;
    pybind11::object identifierBase;
    pybind11::object includePatterns;
    pybind11::object excludePatterns;
    pybind11::object maxFunctions;
    pybind11::object cacheDir;
};

/// The key text: package, version, identifier base, patterns, limit and wrapper version.
PLEXORA_INTERNAL std::string cacheKeyText(const CacheSettings& settings);
/// The MD5 of the key text in 32 lower-case hexadecimal digits.
PLEXORA_INTERNAL std::string cacheKey(const CacheSettings& settings);
/// The cache file path; raises ValueError when the package name is not a dotted identifier.
PLEXORA_INTERNAL pybind11::str cachePath(const CacheSettings& settings);

/// Writes `functions` (exactly a dict: name -> FunctionMetadata); TypeError for another type.
PLEXORA_INTERNAL void saveCache(const CacheSettings& settings, pybind11::handle functions);
/// The stored records (a dict, possibly empty), or None for a miss.
PLEXORA_INTERNAL pybind11::object loadCache(const CacheSettings& settings);
/// Deletes this binder's cache file; true when one existed and was deleted.
PLEXORA_INTERNAL bool clearCache(const CacheSettings& settings);

} // namespace plexora::binder
