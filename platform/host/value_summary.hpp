#pragma once
// One-line descriptions of workspace values for the workspace view: the type name, and a summary
// that shows what matters at a glance (an array's shape and dtype, a container's length, a short
// text form otherwise). Never raises: a value whose description fails is described as such.

#include <pybind11/pybind11.h>

#include <QString>

namespace orvane {

/// The value's type name, e.g. "ndarray", "int", "DataFrame". Needs the GIL.
QString valueTypeName(const pybind11::handle& value);

/// A summary of at most `maxLength` characters (longer texts end with "…"). Needs the GIL.
/// Arrays and frames: "(480, 640, 3) uint8"; sized containers: "3 items"; texts: their repr;
/// everything else: its repr on one line.
QString valueSummary(const pybind11::handle& value, int maxLength = 80);

} // namespace orvane
