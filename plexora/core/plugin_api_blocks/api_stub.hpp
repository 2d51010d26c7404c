#pragma once
// An extension's API description text ("api.pyi" or "api.py") read without importing or running
// it: the top-level public function definitions of its syntax tree, the texts of their parameter
// lists, and for each a lazy API callable. That callable carries the stub's parameter names,
// kinds, defaults and docstring, imports `<import name>.api` (else `.API`) only when it is first
// called, and calls the real function with every named parameter by keyword.
//
// Defaults keep the text the syntax tree's unparser writes for them when the literal evaluation
// (literal_default.hpp) accepts them; anything else (a name, an attribute such as an enumeration
// member, a call) is shown as "None". Such a parameter is left out of the call while its value
// is None, so the real function's own default applies rather than an explicit None.
// Needs the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::pluginapi {

/// Top-level plain or async function definitions whose names neither begin with "_" nor are host
/// SDK names, in source order (a name defined twice comes twice). A syntax error gives an empty
/// list; `source` must be str (TypeError otherwise).
PLEXORA_API pybind11::list parseApiFunctionDefs(pybind11::handle source);

/// The names of those definitions.
PLEXORA_API pybind11::list parseApiStubFunctions(pybind11::handle source);

/// The default's text, or "None" when it cannot be unparsed or is not an accepted literal.
PLEXORA_API pybind11::str safeUnparseDefault(pybind11::handle node);

/// (definition text, call text) of a definition: "a, b=2, *args, c, d=4, **kw" and
/// "a=a, b=b, *args, c=c, d=d, **kw". Positional "self"/"cls" are dropped; no "/" is written.
PLEXORA_API pybind11::tuple astParamStrings(pybind11::handle fnNode);

/// The lazy API callable of one definition: `__name__`/`__qualname__` the function name,
/// `__module__` the import name + ".api", `__doc__` the cleaned docstring or "", and the
/// definition text as its signature. Raises TypeError for names that are not str, and what a
/// parameter list the language refuses raises (ValueError).
PLEXORA_API pybind11::object makeLazyApiCallable(pybind11::handle importName, pybind11::handle funcName,
                                                 pybind11::handle fnNode);

} // namespace plexora::pluginapi
