/*
 * Provides the information badge of a canvas node: creates it once, places it and makes its raster
 * picture. Attaching goes either to the badge module's vector icon or to a pixmap item made here,
 * and both are later found through the same badges::getInfoVectorIcon lookup. The picture is
 * resolved in steps: the badge module's rendering, then a picture file, then a painted disc. Two
 * file-level variables, changed only by the testing functions, steer these choices.
 */
#include "core/block_docs_panel/info_badge.hpp"

#include "core/badge_icons/badge_icons.hpp"

#include "nodegraph/view/node_item.hpp"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsSvgItem>
#include <QPainter>

#include <dlfcn.h>

namespace plexora::docs {
namespace {

// Starts true, so the raster path is taken only after setBadgeModuleAvailable(false).
bool s_badgeModuleAvailable = true;
QString s_iconPathOverride;

QString fallbackPicturePath()
{
    return s_iconPathOverride.isEmpty() ? infoIconPath() : s_iconPathOverride;
}

// The circle is inset by one pixel so that its outline is not clipped: size 16 gives a 14 x 14
// rectangle at (1, 1).
QPixmap paintedDisc(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(QStringLiteral("#1E88E5")));
    painter.setPen(QPen(QColor(QStringLiteral("#1565C0")), 1));
    painter.drawEllipse(QRect(1, 1, size - 2, size - 2));
    return pixmap;
}

/// The raster placement: right edge 4 left of the node's, centred on the title (y 2 without one).
void placeRaster(nodegraph::NodeItem* nodeView, QGraphicsItem* item)
{
    const QSizeF size = badges::scaledSize(item);
    double y = 2.0;
    // With a title at y 4 whose centre lies 10 below its top, a badge 16 high goes to y = 4 + 10 -
    // 8 = 6.
    if (const QGraphicsItem* title = nodeView->textItem())
        y = title->pos().y() + title->boundingRect().center().y() - size.height() / 2.0;
    item->setPos(nodeView->boundingRect().width() - size.width() - 4.0, y);
    item->setVisible(true);
}

} // namespace

QString infoIconPath()
{
    // dladdr maps the address of this very function back to the binary that contains it; the
    // working directory is used when that lookup fails.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&infoIconPath), &info) == 0 || !info.dli_fname)
        return QDir::current().filePath(QStringLiteral("info_icon.svg"));
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("info_icon.svg"));
}

QGraphicsItem* attachNodeInfoIcon(nodegraph::NodeItem* nodeView)
{
    if (s_badgeModuleAvailable)
        return badges::attachInfoVectorIcon(nodeView);
    if (!nodeView)
        return nullptr;
    // An existing badge is only placed again, so repeated calls never stack a second one on the
    // node.
    if (QGraphicsItem* existing = badges::getInfoVectorIcon(nodeView)) {
        positionNodeInfoIcon(nodeView);
        return existing;
    }
    auto* item = new QGraphicsPixmapItem(loadInfoIconPixmap(), nodeView->detailsItem());
    item->setTransformationMode(Qt::SmoothTransformation);
    item->setZValue(10);
    // Accepting no buttons lets clicks on the badge reach the items beneath it.
    item->setAcceptedMouseButtons(Qt::NoButton);
    item->setToolTip(QString());
    // Must come before the placing call, which finds the badge through this registration.
    badges::setInfoIconItem(nodeView, item);
    positionNodeInfoIcon(nodeView);
    return item;
}

void positionNodeInfoIcon(nodegraph::NodeItem* nodeView)
{
    if (!nodeView)
        return;
    if (s_badgeModuleAvailable) {
        if (QGraphicsItem* info = badges::getInfoVectorIcon(nodeView))
            badges::positionTopRightIcon(nodeView, info);
        if (QGraphicsItem* status = badges::getStatusVectorIcon(nodeView)) {
            badges::positionTopLeftIcon(nodeView, status);
            return;
        }
    }
    if (QGraphicsItem* item = badges::getInfoVectorIcon(nodeView))
        placeRaster(nodeView, item);
}

QGraphicsItem* getNodeInfoIconItem(const nodegraph::NodeItem* nodeView)
{
    return badges::getInfoVectorIcon(nodeView);
}

QPixmap loadInfoIconPixmap(int size)
{
    if (s_badgeModuleAvailable)
        return badges::renderSvgPixmap(badges::iconInfo(), size);
    const QPixmap picture(fallbackPicturePath());
    // A missing or unreadable file yields a null pixmap, which leads to the disc.
    if (picture.isNull())
        return paintedDisc(size);
    // One side over the limit is enough to scale, and proportions are kept: 64 x 32 with size 16
    // becomes 16 x 8.
    if (picture.width() > size || picture.height() > size)
        return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

namespace testing {

void setBadgeModuleAvailable(bool available)
{
    s_badgeModuleAvailable = available;
}

void setInfoIconPath(const QString& path)
{
    s_iconPathOverride = path;
}

} // namespace testing

} // namespace plexora::docs
