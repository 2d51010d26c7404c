#pragma once
// `LazyNodeWrapper`: one function of a wrapped package, turned into a node class on request. The
// class is built directly from the function's record: its `function_body` takes the generated
// parameter list and forwards to the record's callable. Where a parameter list could not stand as
// Python source (a name the language refuses, a default that names something unknown, parameters
// in an impossible order), the generic fallback class with "*args, **kwargs" is given instead.
// OpenCV's image reading function is replaced by the guarded reader first. Needs the GIL.

#include "core/library_binder/function_metadata.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::binder {

/// The node's information text: "Function: name(params)", an empty line, the documentation
/// (cut to 497 characters and "..." beyond 5000) or "No documentation available.".
/// `paramDef` must be exactly str.
PLEXORA_INTERNAL pybind11::str formatFunctionInfo(pybind11::handle metadata, pybind11::handle paramDef);

/// Raises ValueError naming `what` unless `text` is a dotted identifier ("cv2.functions").
PLEXORA_INTERNAL void requireDottedIdentifier(pybind11::handle text, const char* what);

class PLEXORA_INTERNAL LazyNodeWrapper {
public:
    /// `identifierBase` must be exactly str (TypeError naming it otherwise).
    LazyNodeWrapper(pybind11::object metadata, pybind11::handle identifierBase);

    /// A new node class on every call: the generated one, or the fallback. Errors of the image
    /// reader substitution, of importing numpy and of the fallback itself reach the caller.
    pybind11::object getPlaceholderClass();

    pybind11::object metadata() const { return m_metadata; }
    pybind11::str identifierBase() const { return m_identifierBase; }

private:
    void guardImageReading();
    pybind11::object buildClass();
    pybind11::object buildFallback();

    pybind11::object m_metadata;
    pybind11::str m_identifierBase;
};

/// Registers `LazyNodeWrapper`, `format_function_info` and `PYTHON_KEYWORDS` in `module`.
PLEXORA_INTERNAL void registerLazyNodeWrapper(pybind11::module_& module);

} // namespace plexora::binder
