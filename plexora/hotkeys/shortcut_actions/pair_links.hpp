#pragma once
// If/else pairs keep their partner's node id in the property "paired_node_id". Nodes made as
// copies (paste, duplicate, import) carry the originals' ids there; this relinks them.

#include <QHash>
#include <QString>

#include <vector>

namespace nodegraph {
class BaseNode;
}

namespace plexora::hotkeys {

inline const QString kPairedNodeProperty = QStringLiteral("paired_node_id");

/// `copies` were made from nodes whose ids map to the copies' ids in `copyIds` (original id ->
/// copy id). A copy whose partner was copied along is linked to that partner's copy; a copy whose
/// partner was not copied becomes unpaired (""), so it never reaches the original's partner.
/// Nodes without the property are left alone. The changes go through set_property (undoable).
void relinkCopiedPairs(const std::vector<nodegraph::BaseNode*>& copies, const QHash<QString, QString>& copyIds);

} // namespace plexora::hotkeys
