#pragma once
// Flags combined with "|" in a parameter's field, as OpenCV's examples combine them:
// "INTER_LINEAR | WARP_INVERSE_MAP", "cv2.IMREAD_ANYDEPTH | cv2.IMREAD_ANYCOLOR", "INTER_AREA | 16".
// The one reading of such a field: the function node passes the OR of the terms' values, and the
// generated script writes the same OR as an expression. Nothing is evaluated. Needs the GIL.
//
// The text, stripped of white space, is a flag union when it holds a "|" or is one prefixed name,
// and every "|"-separated term, stripped, is
//   - an integer: decimal digits without a leading zero, or "0x" / "0X" and hex digits; or
//   - a name (an identifier), bare or after the callable's module and "." ("cv2.INTER_AREA",
//     "scipy.ndimage.CUBIC") or its top-level package and "." ("scipy.CUBIC"),
// and at least one term is a name. The module is that of the callable's path (callable_path.hpp),
// whoever reads the field. For an OpenCV callable (path "cv2.<...>") a name is cv2's integer
// constant of that name (upper-case letters, digits and "_"); otherwise, and for a name cv2 lacks,
// it is the integer that choosing that member of the parameter's choice list passes (negative
// ones included). Any other name or term makes the text no flag union: it is then read as any
// other text.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <functional>
#include <optional>
#include <string>

namespace plexora::flags {

/// A flag union read from a field. (Hidden like the pybind11 types it holds.)
struct PLEXORA_INTERNAL FlagUnion {
    pybind11::object value; ///< the OR of the terms' values: what the node passes
    /// The same OR as Python source, what the script writes: "cv2.<name>" for an OpenCV constant,
    /// the integer a choice member passes, an integer term as typed; terms joined by " | ".
    std::string expression;
};

/// The value that choosing member `name` of the parameter's choice list passes; nullopt when the
/// list has no such member or the parameter has no list.
using MemberValue = std::function<std::optional<pybind11::object>(const std::string& name)>;

/// `text` read as a flag union of a parameter of the callable `callPath`; nullopt when it is none.
std::optional<FlagUnion> readFlagUnion(const std::string& text, const std::string& callPath, const MemberValue& member);

/// True for the call path of an OpenCV callable ("cv2.<...>").
bool isOpenCvCall(const std::string& callPath);

/// True for a constant's name as libraries spell them: "[A-Z][A-Z0-9_]+", the whole text.
bool isConstantName(const std::string& name);

/// cv2's integer constant `name` (isConstantName); nullopt when cv2 has no such constant or cannot
/// be imported.
std::optional<pybind11::object> opencvConstant(const std::string& name);

} // namespace plexora::flags
