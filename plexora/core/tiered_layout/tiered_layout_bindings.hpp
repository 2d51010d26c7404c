#pragma once
// The pieces of the Python face, one init function per file.
#include <pybind11/pybind11.h>

namespace plexora::layout::bindings {

/// Enumerations (text-valued), constants and LayoutOptions.
void initTypes(pybind11::module_& m);

}  // namespace plexora::layout::bindings
