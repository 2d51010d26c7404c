#pragma once
// The dotted path of the callable a node type wraps, as a script imports it:
// "cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode" gives "cv2.GaussianBlur",
// "pil.image.open.pil_image_openNode" gives "PIL.Image.open". The generated script resolves its
// calls and enumeration constants by it, and the function node reads its own type by the same
// rule, so that both agree on the callable's module. Needs the GIL (a non-ASCII class segment is
// tested by Python's own `isupper`).

#include <string>
#include <utility>
#include <vector>

namespace plexora::flags {

/// Lower-case call path prefixes of node types and the importable module paths they stand for,
/// the most specific first: ("pil.imagefilter.", "PIL.ImageFilter."), ("pil.image.", "PIL.Image."),
/// ("pil.", "PIL.").
const std::vector<std::pair<std::string, std::string>>& identifierImportRewrites();

/// The call path of `nodeType`: empty when the type is empty or holds no "."; otherwise its "."
/// segments without the class segment (the last one, when it ends in "Node" or begins with an
/// upper-case letter and holds "_") and without the first "functions" segment, joined by ".",
/// with the first matching prefix of identifierImportRewrites() rewritten.
std::string callablePathOfNodeType(const std::string& nodeType);

/// The module part of a call path: everything before its last "." (empty when there is none).
std::string modulePathOf(const std::string& callPath);

} // namespace plexora::flags
