#pragma once
// Symbol visibility of the system's own types and functions.
//
// pybind11 gives its own types hidden visibility, and the compiler then hides every function whose
// signature mentions one (py::object, py::handle, ...). A deliverable's C++ API that other
// deliverables call with Python values must say it is exported: PLEXORA_API.
//
// A type that holds pybind11 objects and stays inside its library says so with PLEXORA_INTERNAL,
// which keeps the compiler from warning that it is more visible than its members.
#define PLEXORA_API [[gnu::visibility("default")]]
#define PLEXORA_INTERNAL [[gnu::visibility("hidden")]]
