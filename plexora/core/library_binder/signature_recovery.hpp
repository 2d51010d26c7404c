#pragma once
// Recovering a callable's parameters from the call line of its documentation, for callables whose
// introspected signature is generic ((*args, **kwargs)) or missing, and the small naming rules of
// node class generation. Pure functions of their arguments; text arguments must be Python str
// (TypeError otherwise). Need the GIL.

#include "core/library_binder/function_metadata.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <vector>

namespace plexora::binder {

/// True for None, an unreadable signature, or one whose parameters are all variadic; an empty
/// signature is a real one.
PLEXORA_INTERNAL bool isGenericVarargsSignature(pybind11::handle sig);

/// True when the documentation names more concrete parameters than a variadic signature has.
PLEXORA_INTERNAL bool shouldPreferDocstringSignature(pybind11::handle metadata);

/// The tokens (a list or None) that are concrete named parameters.
PLEXORA_INTERNAL long long countDocstringNamedParams(pybind11::handle tokens);

/// The parameter tokens of the first call line "func_name(...)" that begins a line, or None.
PLEXORA_INTERNAL pybind11::object parseSignatureFromDocstring(pybind11::handle funcName,
                                                                      pybind11::handle docstring);

/// The tokens of `parseSignatureFromDocstring` and, per token, whether the call line documents it
/// inside square brackets ("Canny(image, threshold1, threshold2[, edges[, apertureSize]])"): such a
/// parameter may be left out of the call; and whether it stands for a parenthesised group
/// ("concatenate((a1, a2, ...), axis=0)"): one sequence parameter, named `seq`, passed by position.
struct PLEXORA_INTERNAL DocumentedParameters {
    pybind11::object tokens = pybind11::none();
    std::vector<bool> optional;
    std::vector<bool> sequence;
    /// Per token: for a group, the name earlier versions read from it (its last member), else None.
    std::vector<pybind11::object> formerNames;
};
PLEXORA_INTERNAL DocumentedParameters parseDocumentedParameters(pybind11::handle funcName,
                                                                pybind11::handle docstring);

/// One documented parameter as a token: type names before the name dropped, default sanitised.
PLEXORA_INTERNAL pybind11::object normalizeTypedParamToken(pybind11::handle tok);

/// A documented default as Python source text: literals kept, placeholders None, names quoted.
PLEXORA_INTERNAL pybind11::str sanitizeDocstringDefault(pybind11::handle defaultVal);

/// The bare parameter names of an OpenCV call line "name(a[, b]) -> retval", or None.
PLEXORA_INTERNAL pybind11::object parseOpencvSignature(pybind11::handle funcName, pybind11::handle docstring);

/// True for the OpenCV output and optional parameters that default to None (cv2 modules only).
PLEXORA_INTERNAL bool shouldDefaultToNoneForCv2(pybind11::handle paramName, pybind11::handle modulePath);

/// "obj" for "self", "cls_arg" for "cls", None otherwise.
PLEXORA_INTERNAL pybind11::object renameMethodReceiver(pybind11::handle name);

/// The documented ufunc parameters that generated nodes leave out.
PLEXORA_INTERNAL pybind11::frozenset ufuncInternalParams();

/// Registers these functions and `_UFUNC_INTERNAL_PARAMS` in `module` under their Python names.
PLEXORA_INTERNAL void registerSignatureRecovery(pybind11::module_& module);

} // namespace plexora::binder
