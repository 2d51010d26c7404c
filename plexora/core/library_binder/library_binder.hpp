#pragma once
// `LibraryBinder`: turns the public callables of one importable package into node classes. It
// lists them through its inspector (or restores the listing from its metadata cache file), keeps
// one LazyNodeWrapper per function, and hands out node classes on the GUI thread or, on any other
// thread, zero-argument factories that the GUI side calls. Initialisation, the class list and the
// reset of a forced refresh run under one re-entrant lock, a Python `threading.RLock` (its acquire
// waits without the GIL, so a worker and the GUI thread never deadlock on it). Needs the GIL.

#include "core/library_binder/metadata_cache.hpp"
#include "core/library_binder/package_inspector.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::binder {

class PLEXORA_INTERNAL LibraryBinder {
public:
    /// Validates its arguments (TypeError naming the argument; ValueError for an identifier base
    /// that is not a dotted identifier), creates `cacheDir` and the inspector.
    LibraryBinder(pybind11::handle packageName, pybind11::handle identifierBase, pybind11::handle includePatterns,
                  pybind11::handle excludePatterns, pybind11::handle maxFunctions, pybind11::handle cacheDir);

    /// Lists the package once (from the cache file or the inspector) and makes the wrappers.
    pybind11::list initialize();
    /// Node classes (GUI thread) or zero-argument factories (any other thread), in listing order.
    pybind11::list getNodeClasses();
    pybind11::object getFunctionMetadata(pybind11::handle funcName) const;
    pybind11::dict discoverFunctions();
    pybind11::dict getLazyNodeDict();
    /// A node class for a FunctionMetadata or a mapping with "name", "module_path", "func_obj";
    /// None on any error.
    pybind11::object createNodeClass(pybind11::handle metadata) const;
    /// Forgets the listing of an earlier initialisation (see BinderAccess::resetListing).
    void resetListing();
    /// Deletes the cache file, lists the package anew and writes the file again.
    void forceRefresh();

    CacheSettings cacheSettings() const;

    pybind11::str packageName;
    pybind11::str identifierBase;
    pybind11::object includePatterns;
    pybind11::object excludePatterns;
    pybind11::int_ maxFunctions;
    pybind11::str cacheDir;
    pybind11::object inspector;
    pybind11::dict lazyWrappers;
    pybind11::list placeholderClasses;
    bool initialized = false;
    pybind11::object lock;

private:
    void keepPlaceholderClass(const pybind11::object& nodeClass);
};

/// Registers `LibraryBinder`, `WRAPPER_VERSION` and the preset factories in `module`.
PLEXORA_INTERNAL void registerLibraryBinder(pybind11::module_& module);

} // namespace plexora::binder
