#pragma once
// What the editor tells a user about a node kept in place of one whose type is not available
// (nodegraph::PlaceholderNode): which function it is, in the package's own names, why it is
// missing and what to do about it.
//
// The stored type names the node class ("cv2.functions.imread.cv2_functions_imreadNode"); its
// identifier ("cv2.functions.imread") starts with the identifier base of a package settings entry
// ("cv2.functions"), and the rest is the function. The label joins the entry's package name and
// the function ("cv2.imread"). Custom nodes (identifier base "custom.nodes") are named by the rest
// of their identifier. A type that matches no entry keeps its stored type as the label and no
// cause: its placeholder keeps the reason it was made with.
//
// Pure: no Python, no state. `packageEntries` reads the settings entries (GIL needed).

#include <pybind11/pybind11.h>

#include "support/export.hpp"

#include <QString>

#include <vector>

namespace nodegraph {
class NodeGraph;
}

namespace plexora::ui {

/// One package settings entry, as far as the notes need it.
struct PackageEntry {
    QString packageName;    ///< the package as its users import it ("cv2", "PIL.Image")
    QString identifierBase; ///< prefix of the identifiers of its node classes ("cv2.functions")
    bool enabled = false;
};

/// The user's words for one missing type.
struct PlaceholderNote {
    QString label;  ///< "cv2.imread"
    QString why;    ///< "package cv2 is not enabled"; empty when nothing is known
    QString remedy; ///< "enable it in Manage Packages, then Reload"
};

/// Every entry of an AutoWrapperManager's `configs` (enabled or not) whose identifier base and
/// package name are text, in order; other entries are skipped. None gives no entries.
PLEXORA_API std::vector<PackageEntry> packageEntries(pybind11::handle configs);

/// The note for `storedType`. `loading`: node sources are still being loaded.
PLEXORA_API PlaceholderNote notePlaceholder(const QString& storedType, const std::vector<PackageEntry>& entries,
                                            bool loading);

/// Explains every placeholder of `graph` with its note and puts the reason on its error badge's
/// tooltip. GUI thread.
PLEXORA_API void explainPlaceholders(const nodegraph::NodeGraph& graph, const std::vector<PackageEntry>& entries,
                                     bool loading);

} // namespace plexora::ui
