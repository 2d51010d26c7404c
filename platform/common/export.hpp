#pragma once
// pybind11 gives its own types hidden visibility, and the compiler then hides every function whose
// signature mentions one (py::object, py::handle, ...). A deliverable's C++ API that other
// deliverables call with Python values must say it is exported.
#define PLEXORA_API [[gnu::visibility("default")]]
