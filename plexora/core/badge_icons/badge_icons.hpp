#pragma once
// Vector badges on node views: a status badge (valid, stale, error, warning) at the left end of a
// node's title band, in place of the framework's raster status icon, and an information badge at
// its right end. Badges are SVG graphics items in the node view's details item (at the node's
// origin, hidden with the ports in the low-detail drawing), so they stay sharp at every zoom and
// move, scale and die with the node. For code that needs a raster image, an SVG
// file renders into a pixmap at the screen's device pixel ratio.
//
// A node view's badges live in a small record owned by the view (a child object, so it dies with
// the view); the accessors below are the only way to them. The status badge, once made, stays for
// the view's whole life and changes only its drawing; whether it is to be shown survives every
// relayout. Every badge showing one file draws with the same parsed renderer, so a status change
// is a switch between shared drawings and nothing is read or parsed again.
//
// All of it runs on the GUI thread. Every operation accepts a null node view and then does
// nothing (returning null).

#include <QPixmap>
#include <QSizeF>
#include <QString>

class QGraphicsItem;
class QGraphicsSvgItem;

namespace nodegraph {
class NodeItem;
} // namespace nodegraph

namespace plexora::badges {

/// Badge size in logical (device-independent) pixels.
inline constexpr double kIconLogicalSize = 18.0;

/// The badge files shipped beside this module.
QString iconError();
QString iconValid();
QString iconStale();
QString iconInfo();
/// The folder that holds this module's own file.
QString moduleDir();

/// Whether SVG rendering is available (without it no vector badge is made).
bool svgSupported();

// --- rendering and placement ----------------------------------------------------------------

/// A square, transparent pixmap of `logicalSize` logical pixels at the primary screen's device
/// pixel ratio (at least 1.0), showing the SVG file, or a grey disc when the file cannot be drawn.
QPixmap renderSvgPixmap(const QString& svgPath, double logicalSize = kIconLogicalSize);
/// The same at a given device pixel ratio.
QPixmap renderSvgPixmapAt(const QString& svgPath, double logicalSize, double devicePixelRatio);

/// Makes an existing badge item draw the file and scales it to `logicalSize`. A missing or invalid
/// file leaves the item as it was.
void configureSvgItem(QGraphicsSvgItem* item, const QString& svgPath, double logicalSize = kIconLogicalSize);
/// A configured badge item under `parent`, or null (no SVG support, empty path, no such file).
QGraphicsSvgItem* createSvgIconItem(QGraphicsItem* parent, const QString& svgPath,
                                    double logicalSize = kIconLogicalSize);
/// Width and height of the item's bounding rectangle times its scale.
QSizeF scaledSize(const QGraphicsItem* item);

/// Left end of the title band, vertically centred on the title and moved down by `vOffset`; the
/// badge's visibility follows `statusIconVisible`. Never fails.
void positionTopLeftIcon(QGraphicsItem* nodeView, QGraphicsItem* item, double hOffset = 2.0, double vOffset = 1.0);
/// Right edge `hMargin` left of the node view's width, centred on the title; always shown.
void positionTopRightIcon(QGraphicsItem* nodeView, QGraphicsItem* item, double hMargin = 4.0, double vOffset = 0.0);

// --- badges of a node view --------------------------------------------------------------------

/// Hides the framework's raster status icon.
void hidePixmapStatusIcon(nodegraph::NodeItem* nodeView);
/// Shows the status badge (made on first use from `svgPath`, or the stale badge without one; an
/// existing badge takes the new drawing when a path is given) and hides the raster icon.
/// Null when no badge can be made; nothing changes then.
QGraphicsSvgItem* ensureStatusVectorIcon(nodegraph::NodeItem* nodeView, const QString& svgPath = {});
QGraphicsSvgItem* setStatusVectorIcon(nodegraph::NodeItem* nodeView, const QString& svgPath);
/// The same for status changes that may follow each other quickly (a node turning stale, then
/// valid, within one run of the graph): a view without a badge gets it at once; an existing badge
/// takes the drawing last asked for when the event loop next turns, before anything is painted,
/// so a badge that ends where it started is not repainted at all.
void requestStatusVectorIcon(nodegraph::NodeItem* nodeView, const QString& svgPath);
/// While one of these lives, requested drawings wait (a run of several nodes turns their badges
/// back and forth); when the last one goes, they show at the next turn of the event loop.
class StatusDrawingHold {
public:
    StatusDrawingHold();
    ~StatusDrawingHold();
    StatusDrawingHold(const StatusDrawingHold&) = delete;
    StatusDrawingHold& operator=(const StatusDrawingHold&) = delete;
};
/// Shows the requested drawings now, held or not (for long work that shows its progress).
void showRequestedStatusVectorIcons();
/// Hides the status badge and keeps it hidden through later layouts until it is set again.
void hideStatusVectorIcon(nodegraph::NodeItem* nodeView);
QGraphicsSvgItem* getStatusVectorIcon(const nodegraph::NodeItem* nodeView);
/// Whether the status badge is to be shown (true when never decided).
bool statusIconVisible(const nodegraph::NodeItem* nodeView);

/// The information badge, vector or raster, or null.
QGraphicsItem* getInfoVectorIcon(const nodegraph::NodeItem* nodeView);
/// Records an information badge made elsewhere (a raster one, for example). The item must be a
/// child item of the view; it is forgotten once it is deleted or leaves the view.
void setInfoIconItem(nodegraph::NodeItem* nodeView, QGraphicsItem* item);
/// Attaches the information badge (vector when possible, else a raster disc), installs the layout
/// hook that keeps both badges in place once per node view, places the badge and returns it.
QGraphicsItem* attachInfoVectorIcon(nodegraph::NodeItem* nodeView);

namespace testing {
/// Pretends SVG support is missing (false) or present again (true).
void setSvgSupported(bool supported);
} // namespace testing

} // namespace plexora::badges
