#pragma once
// The parts of a user block node class, made from a function record: the generated parameter list
// (reserved words get "_param", "self"/"cls" dropped, defaults as their text; an enumeration
// annotation and a member default kept, so the node offers the members), the information
// text, and the source marks. Node classes are built directly from these (no class source is
// written or run); what would have kept such source from compiling is checked explicitly, so the
// same records fall back to the generic "*args, **kwargs" class. Needs the GIL.

#include "support/export.hpp"
#include "support/signed_callable.hpp"

#include <pybind11/pybind11.h>

#include <vector>

namespace plexora::userblocks {

/// A record's parameters as the node shows them and as they reach the record's callable.
struct PLEXORA_API GeneratedParameters {
    pybind11::str paramDef;                    ///< "image, ksize=3" (the info text's signature)
    pybind11::object signature;                ///< the node's `function_body` signature
    /// Every parameter by keyword (those declared before *args by position), variadics spread.
    std::vector<ForwardedParameter> forwards;
};

/// From an inspect.Signature. Raises where the parameter list could not stand as Python source:
/// a name the language refuses, a name given twice, a required parameter after a defaulted one,
/// or a default whose text does not evaluate (an infinite float's "inf", an unknown name).
PLEXORA_API GeneratedParameters generateParameters(pybind11::handle signature);

/// A default's text: "None" for None; its repr, or, where that holds "<" and ">", the repr of its
/// `value` (an enumeration member's value) or "None"; "None" on any error.
PLEXORA_API pybind11::str defaultText(pybind11::handle value);

/// Raises ValueError unless `className` can name a class (an identifier, not a keyword).
PLEXORA_API void requireClassName(const pybind11::str& className);

/// "Custom Function: <display_name>", "Signature: <display_name>(<paramDef>)", and when the
/// record has a docstring: "", "Documentation:", the docstring; joined by line feeds.
PLEXORA_API pybind11::str formatFunctionInfo(pybind11::handle funcInfo, pybind11::handle paramDef);

/// The fallback class's information text: a warning line, "", then the lines above for
/// "*args, **kwargs".
PLEXORA_API pybind11::str formatFallbackInfo(pybind11::handle funcInfo);

/// Sets `_plx_source_path` and `_plx_is_custom` (True) on the class when the record has a
/// non-empty `source_path`; nothing otherwise.
PLEXORA_API void attachSourcePath(pybind11::handle nodeClass, pybind11::handle funcInfo);

} // namespace plexora::userblocks
