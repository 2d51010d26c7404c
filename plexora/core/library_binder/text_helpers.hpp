#pragma once
// Text helpers the binder's sources share. Need the GIL.

#include <pybind11/pybind11.h>

#include <string>

namespace plexora::binder {

/// `text.startswith(prefix)`.
inline bool startsWith(pybind11::handle text, const char* prefix)
{
    return text.attr("startswith")(prefix).cast<bool>();
}

/// `str(value)` as UTF-8, lone surrogates (texts read from a cache file may hold them) escaped.
inline std::string escapedText(pybind11::handle value)
{
    return pybind11::str(value).attr("encode")("utf-8", "backslashreplace").cast<std::string>();
}

} // namespace plexora::binder
