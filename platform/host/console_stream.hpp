#pragma once
// A Python text stream (write, flush, isatty, ...) whose writes go to a C++ callback. The
// console's kernel puts two of them in place of sys.stdout and sys.stderr while it runs code.

#include <pybind11/pybind11.h>

#include <QString>

#include <functional>

namespace orvane {

/// A new stream object that hands every written text to `sink`. Needs the GIL.
pybind11::object makeConsoleStream(std::function<void(const QString&)> sink);

} // namespace orvane
