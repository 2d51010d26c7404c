#pragma once
// The information badge at the right end of a canvas node's title band; hovering it opens the
// information panel. The vector badge of the badge module is preferred; without it (no SVG
// support in the badge module's stead) a raster badge of this module's own stands in: the picture
// "info_icon.svg" beside this module, else a painted blue disc.
//
// The badge item is the node view's "_plx_info_icon_item" (see badge_icons.hpp). GUI thread only.

#include "core/block_docs_panel/panel_palettes.hpp"

#include <QPixmap>
#include <QString>

class QGraphicsItem;

namespace nodegraph {
class NodeItem;
}

namespace plexora::docs {

/// "info_icon.svg" in the folder of this module's file.
QString infoIconPath();

/// Attaches or re-places the badge and returns it; null for a null node view or when the raster
/// badge cannot be made.
QGraphicsItem* attachNodeInfoIcon(nodegraph::NodeItem* nodeView);

/// Places the badge (right end of the title band) and the status badge (left end) when there is
/// one. Never fails.
void positionNodeInfoIcon(nodegraph::NodeItem* nodeView);

/// The badge item, or null when the node view has none.
QGraphicsItem* getNodeInfoIconItem(const nodegraph::NodeItem* nodeView);

/// The raster picture: the badge module's rendering, else the file scaled down to fit `size`
/// (smaller pictures stay as they are), else a `size` x `size` blue disc. Made anew every call.
QPixmap loadInfoIconPixmap(int size = kInfoIconSize);

namespace testing {
/// Pretends the badge module is missing (false) or present again (true).
void setBadgeModuleAvailable(bool available);
/// Replaces the fallback picture file; an empty path restores infoIconPath().
void setInfoIconPath(const QString& path);
} // namespace testing

} // namespace plexora::docs
