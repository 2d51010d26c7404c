// Rendering SVG badges into pixmaps and items, and placing badges in a node's title band.

#include "core/badge_icons/badge_icons.hpp"

#include "nodegraph/view/node_item.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsSvgItem>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace plexora::badges {

namespace {

bool s_svgSupported = true;

bool isFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

/// One parsed drawing per badge file, shared by every badge and pixmap that shows it. The
/// renderers live as long as the application object (they are its children).
QSvgRenderer* sharedRenderer(const QString& svgPath)
{
    static QHash<QString, QPointer<QSvgRenderer>> renderers;
    if (QSvgRenderer* known = renderers.value(svgPath))
        return known;
    if (!isFile(svgPath))
        return nullptr;
    auto* renderer = new QSvgRenderer(svgPath, QCoreApplication::instance());
    if (!renderer->isValid()) {
        delete renderer;
        return nullptr;
    }
    renderers.insert(svgPath, renderer);
    return renderer;
}

double primaryScreenRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QString iconPath(const char* fileName)
{
    return QDir(moduleDir()).filePath(QString::fromLatin1(fileName));
}

/// Top of a badge of height `h`: centred on the title text, then `vOffset` lower.
double titleBandY(QGraphicsItem* nodeView, double h, double vOffset)
{
    const auto* node = dynamic_cast<const nodegraph::NodeItem*>(nodeView);
    const QGraphicsItem* title = node ? node->textItem() : nullptr;
    if (!title)
        return vOffset + 2.0;
    return title->pos().y() + title->boundingRect().center().y() - h / 2.0 + vOffset;
}

void finishBadge(QGraphicsSvgItem* item)
{
    item->setZValue(10);
    item->setAcceptedMouseButtons(Qt::NoButton);
    item->setToolTip(QString());
    item->setVisible(true);
}

} // namespace

QString moduleDir()
{
    // Looked up once: every badge of every node asks for its drawing's path.
    static const QString dir = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&moduleDir), &info) == 0 || !info.dli_fname)
            return QDir::currentPath();
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    }();
    return dir;
}

QString iconError() { return iconPath("error_icon.svg"); }
QString iconValid() { return iconPath("valid_icon.svg"); }
QString iconStale() { return iconPath("stale_icon.svg"); }
QString iconInfo() { return iconPath("info_icon.svg"); }

bool svgSupported()
{
    return s_svgSupported;
}

QPixmap renderSvgPixmap(const QString& svgPath, double logicalSize)
{
    double ratio = 1.0;
    try {
        ratio = primaryScreenRatio();
    } catch (...) {
        ratio = 1.0;
    }
    return renderSvgPixmapAt(svgPath, logicalSize, ratio);
}

QPixmap renderSvgPixmapAt(const QString& svgPath, double logicalSize, double devicePixelRatio)
{
    const double ratio = std::max(devicePixelRatio, 1.0);
    // Halves go to the even neighbour (22.5 -> 22), as the default rounding mode does.
    const int pixel = std::max(1, static_cast<int>(std::nearbyint(logicalSize * ratio)));
    QPixmap pixmap(pixel, pixel);
    pixmap.fill(Qt::transparent);
    if (QSvgRenderer* renderer = s_svgSupported ? sharedRenderer(svgPath) : nullptr) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&painter, QRectF(0, 0, pixel, pixel));
        painter.end();
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(QStringLiteral("#888888")));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(1, 1, pixel - 2, pixel - 2));
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

void configureSvgItem(QGraphicsSvgItem* item, const QString& svgPath, double logicalSize)
{
    if (!s_svgSupported || !item)
        return;
    QSvgRenderer* renderer = sharedRenderer(svgPath);
    if (!renderer)
        return;
    // Switching drawings is a pointer swap; the item's own renderer (from its construction) is
    // dropped by Qt here, shared ones stay. The same drawing again changes nothing and repaints
    // nothing.
    if (item->renderer() != renderer)
        item->setSharedRenderer(renderer);
    const double width = item->boundingRect().width();
    if (width <= 0.0)
        return;
    // Qt repaints an item whenever its scale is set, even to the scale it has.
    if (const double scale = logicalSize / width; item->scale() != scale)
        item->setScale(scale);
    finishBadge(item);
}

QGraphicsSvgItem* createSvgIconItem(QGraphicsItem* parent, const QString& svgPath, double logicalSize)
{
    if (!s_svgSupported)
        return nullptr;
    QGraphicsSvgItem* item = nullptr;
    // A drawing parsed before needs no look at its file (a badge for each node of a load).
    if (QSvgRenderer* renderer = sharedRenderer(svgPath)) {
        item = new QGraphicsSvgItem(parent);
        item->setSharedRenderer(renderer);
    } else if (!isFile(svgPath)) {
        return nullptr;
    } else {
        // Not a valid drawing: an item that draws nothing, as Qt makes it from the file.
        item = new QGraphicsSvgItem(svgPath, parent);
    }
    const double width = item->boundingRect().width();
    if (width > 0.0)
        item->setScale(logicalSize / width);
    finishBadge(item);
    return item;
}

QSizeF scaledSize(const QGraphicsItem* item)
{
    const QRectF rect = item->boundingRect();
    return {rect.width() * item->scale(), rect.height() * item->scale()};
}

void positionTopLeftIcon(QGraphicsItem* nodeView, QGraphicsItem* item, double hOffset, double vOffset)
{
    if (!nodeView || !item)
        return;
    const double y = titleBandY(nodeView, scaledSize(item).height(), vOffset);
    item->setPos(nodeView->boundingRect().left() + hOffset, y);
    const auto* node = dynamic_cast<const nodegraph::NodeItem*>(nodeView);
    item->setVisible(node ? statusIconVisible(node) : true);
}

void positionTopRightIcon(QGraphicsItem* nodeView, QGraphicsItem* item, double hMargin, double vOffset)
{
    if (!nodeView || !item)
        return;
    const QSizeF size = scaledSize(item);
    const double y = titleBandY(nodeView, size.height(), vOffset);
    item->setPos(nodeView->boundingRect().width() - size.width() - hMargin, y);
    item->setVisible(true);
}

namespace testing {

void setSvgSupported(bool supported)
{
    s_svgSupported = supported;
}

} // namespace testing

} // namespace plexora::badges
