#pragma once
// Texts between Qt and Python: a QString as a Python str, and `str()` of a Python object as a
// QString. Need the GIL.

#include <pybind11/pybind11.h>

#include <QString>

#include <string>

namespace plexora {

inline pybind11::str pyText(const QString& text) { return pybind11::str(text.toStdString()); }

/// `str(value)` as a QString; raises what `str()` raises.
inline QString qtText(const pybind11::handle& value)
{
    return QString::fromStdString(pybind11::str(value).cast<std::string>());
}

} // namespace plexora
