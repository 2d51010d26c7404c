#pragma once
// Which emitter writes a node: the dispatcher's substring tests on the node type, in their fixed
// order, shared by the dispatcher and by the readers that need to know a source's kind.

#include "core/script_bridge/session_json.hpp"

namespace plexora::script_bridge {

/// The for-loop node's type string (compared exactly where a loop's own records are read).
inline constexpr const char* kForLoopType = "basic.forloop.ForLoop";

enum class NodeKind {
    Slider,        ///< "floatslider" or "intslider"
    Variable,      ///< "variable"
    Unpack,        ///< "unpack"
    Kwargs,        ///< "kwargs"
    IfElseMerge,   ///< "ifelsemerge"
    IfElse,        ///< ends with ".ifelse", or "ifelse" without "merge"
    Collector,     ///< "forloopcollector"
    ForLoop,       ///< "forloop"
    Print,         ///< "basic.print"
    Dialog,        ///< type "dialog", "dialog.*", or one of the four dialog class names
    ImageDisplay,  ///< "imagedisplay"
    SaveWorkspace, ///< "workspace"
    Function,      ///< one of the function-type markers
    Unrecognised,  ///< none of the above: tried as a function, else a comment line
};

/// The kind of a node record (a mapping). Raises TypeError for a non-mapping.
NodeKind nodeKindOf(const Json& node);

/// True when the lower-cased type holds one of the eighteen function-type markers.
bool hasFunctionMarker(const std::string& lowerType);

} // namespace plexora::script_bridge
