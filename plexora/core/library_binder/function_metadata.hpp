#pragma once
// `FunctionMetadata`: one wrappable callable of a package (name, package, the callable, its
// documentation and signature, whether it is a coroutine function, and the enumeration types of
// its parameters), with the dictionary form that the metadata cache file stores per function.
// Restoring a record imports nothing but the enumeration table modules. Needs the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::binder {

struct PLEXORA_INTERNAL FunctionMetadata {
    pybind11::object name;
    pybind11::object modulePath;
    pybind11::object funcObj = pybind11::none();
    pybind11::object docstring = pybind11::none();
    pybind11::object signature = pybind11::none();
    pybind11::object isAsync = pybind11::bool_(false);
    pybind11::object annotations = pybind11::none();

    /// `module_path` + "." + `name`.
    pybind11::str fullName() const;
    /// The cache file entry: name, module_path, docstring, is_async, signature_str, annotations.
    pybind11::dict toDict() const;
    /// A record from a cache file entry (exactly a dict); with `packageModule`, the callable is
    /// found again along the dotted name and its signature recomputed.
    static FunctionMetadata fromDict(pybind11::handle data, pybind11::handle packageModule);
};

/// True when `module` is one of the enumeration table modules whose classes a cache may name.
PLEXORA_INTERNAL bool isEnumTableModule(const std::string& module);

/// Registers `FunctionMetadata` in `module`.
PLEXORA_INTERNAL void registerFunctionMetadata(pybind11::module_& module);

} // namespace plexora::binder
