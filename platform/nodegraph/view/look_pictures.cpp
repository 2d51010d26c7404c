#include "nodegraph/view/look_pictures.hpp"

#include <QCache>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <memory>

namespace nodegraph::look_pictures {

namespace {

// Places within a pixel told apart: fine enough that a picture lands where the look would be
// painted, by far less than the raster engine's own steps (1/64 of a pixel), and coarse enough
// that the rounding left by a move of whole pixels keeps a look on its step.
constexpr double kStepsPerPixel = 4096.0;
// Bytes the kept pictures take together at most; the least recently drawn go first. Pictures
// are per look, not per item: a few dozen looks fill a view.
constexpr qsizetype kKeptBytes = 16 * 1024 * 1024;

QCache<QByteArray, QImage>& keptPictures()
{
    static QCache<QByteArray, QImage> pictures(kKeptBytes);
    return pictures;
}

bool drawnAsInPlace(const QPainter& painter)
{
    const QTransform& world = painter.worldTransform();
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    return world.type() <= QTransform::TxScale && world.m11() > 0.0 && world.m22() > 0.0
           && (world.m11() != 1.0 || world.m22() != 1.0) && engine && engine->type() == QPaintEngine::Raster
           && device && device->devicePixelRatio() == 1.0 && painter.opacity() == 1.0
           && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

/// A place on the device along one axis: its whole pixel and the step within that pixel.
struct Place {
    int pixel;
    int step;
};

Place placeOf(double at)
{
    const double steps = std::round(at * kStepsPerPixel);
    const double pixel = std::floor(steps / kStepsPerPixel);
    return {static_cast<int>(pixel), static_cast<int>(steps - pixel * kStepsPerPixel)};
}

} // namespace

bool draw(QPainter* painter, const QRectF& area, const QByteArray& look, const std::function<void(QPainter&)>& paint)
{
    if (!painter || !drawnAsInPlace(*painter))
        return false;
    const QTransform world = painter->worldTransform();
    const double scaleX = world.m11();
    const double scaleY = world.m22();
    const Place x = placeOf(world.dx());
    const Place y = placeOf(world.dy());
    const double withinX = x.step / kStepsPerPixel;
    const double withinY = y.step / kStepsPerPixel;
    // The picture's edges in whole pixels from the item's own pixel, a pixel beyond the area.
    const int left = static_cast<int>(std::floor(area.left() * scaleX + withinX)) - 1;
    const int top = static_cast<int>(std::floor(area.top() * scaleY + withinY)) - 1;
    const int right = static_cast<int>(std::ceil(area.right() * scaleX + withinX)) + 1;
    const int bottom = static_cast<int>(std::ceil(area.bottom() * scaleY + withinY)) + 1;
    const qsizetype bytes = static_cast<qsizetype>(right - left) * (bottom - top) * 4;
    if (bytes > kKeptBytes / 4)
        return false;

    const QByteArray key =
        look + bytesOf(area.left(), area.top(), area.width(), area.height(), scaleX, scaleY, x.step, y.step);
    QImage* picture = keptPictures().object(key);
    if (!picture) {
        auto made = std::make_unique<QImage>(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        {
            QPainter onPicture(made.get());
            onPicture.setWorldTransform(QTransform(scaleX, 0.0, 0.0, scaleY, withinX - left, withinY - top));
            paint(onPicture);
        }
        picture = made.get();
        keptPictures().insert(key, made.release(), bytes);
    }
    painter->setWorldTransform(QTransform());
    painter->drawImage(QPoint(x.pixel + left, y.pixel + top), *picture);
    painter->setWorldTransform(world);
    return true;
}

} // namespace nodegraph::look_pictures
