#pragma once
// The parameter list of a wrapped function's node: from the record's introspected signature, or
// from the call line of its documentation when that names more (or there is no signature), else
// the generic "*args, **kwargs" form. Gives the parameter list a user sees and, per parameter, how
// the node's `function_body` forwards it to the wrapped callable. Needs the GIL.

#include "core/library_binder/function_metadata.hpp"
#include "support/export.hpp"
#include "support/signed_callable.hpp"

#include <pybind11/pybind11.h>

#include <vector>

namespace plexora::binder {

struct PLEXORA_INTERNAL GeneratedParam {
    pybind11::str declaredName;   ///< as the signature or documentation names it (no stars)
    pybind11::str sourceName;     ///< as the node shows it: receivers and reserved words renamed
    Passing mode = Passing::Keyword;   ///< how it reaches the wrapped callable
    bool hasDefault = false;
    pybind11::str defaultText;    ///< the default as Python source text, when `hasDefault`
    /// The live object `defaultText` was written from (signature path), else None.
    pybind11::object defaultSource = pybind11::none();
    bool sentinel = false;        ///< forwarded only when its value is not None
    /// Required by the library, shown with the default None and forwarded as None while nothing
    /// is set (OpenCV's output arrays, a required parameter after an optional one).
    bool filledWithNone = false;
    pybind11::str callText;       ///< this parameter's piece of the forwarding call
    /// The name earlier versions gave this parameter (a str), else None.
    pybind11::object formerName = pybind11::none();
};

struct PLEXORA_INTERNAL ParameterList {
    std::vector<GeneratedParam> params;
    pybind11::str paramDef;          ///< the parameters joined with ", "
    bool parseFailed = false;        ///< the generic form stands in for unreadable documentation
};

/// The 30 reserved words that get "_param" appended in a generated parameter list (the custom-node
/// writer renames by the same set).
PLEXORA_API pybind11::frozenset pythonKeywords();

/// The parameter list of `metadata` (a FunctionMetadata, read through its Python attributes).
PLEXORA_INTERNAL ParameterList buildParameterList(pybind11::handle metadata);

} // namespace plexora::binder
