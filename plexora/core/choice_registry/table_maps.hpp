#pragma once
// The registry's C++ way to the three table modules' parameter maps. Each table module defines
// its accessor in its bindings: the map its Python face built at import (the module's own dict
// object, CV2_ENUM_PARAMETER_MAP and so on), or a null object while the module is not imported.
// The registry links the table modules and imports each before asking. Need the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

namespace plexora::choices {

PLEXORA_API pybind11::object opencvParameterMap();
PLEXORA_API pybind11::object pillowParameterMap();
PLEXORA_API pybind11::object ndimageParameterMap();

} // namespace plexora::choices
