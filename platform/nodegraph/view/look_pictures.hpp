#pragma once
// Kept pictures of an item's own look. Away from 1:1 a frame shows many nodes drawn alike (the
// nodes of a kind share their size and colours), and Qt's raster engine hands every fill of a
// shape taller than a few dozen pixels to its thread pool in parts, which costs more than the
// fill itself. A look is painted once into a picture for each scale and place within a pixel,
// and that picture is copied onto the canvas for every item drawn alike, a copy without hand-offs.
//
// A picture laid over the canvas can differ from the same shapes painted in place by a step or
// two of colour where antialiased edges overlap. At 1:1, where a frame holds few nodes, nodes are
// painted in place, pixel for pixel as they always were.

#include <QByteArray>
#include <QRectF>

#include <functional>
#include <type_traits>

class QPainter;

namespace nodegraph::look_pictures {

/// The bytes of plain values (numbers, flags, colours as QRgb), one after the other: a look's name.
template <typename... Values>
QByteArray bytesOf(const Values&... values)
{
    static_assert((std::is_arithmetic_v<Values> && ...), "a look is named by plain numbers");
    QByteArray bytes;
    (bytes.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
    return bytes;
}

/// Draws what `paint` draws inside `area` (item units) at the painter's transform, from the
/// picture kept for `look` at that scale and place within a pixel (to 1/4096 of a pixel); the
/// picture is painted first when none is kept. `look` names everything `paint` reads (sizes,
/// colours, states), so a changed look finds no picture and a new one is painted. `paint` gets
/// a fresh painter on the picture with the same scale, moved by whole pixels. The painter is
/// left as found.
///
/// Returns false, drawing nothing, where the look is painted in place instead: at 1:1, under a
/// transform beyond a scale, onto a device other than a raster picture or window or of another
/// pixel ratio, under an opacity, with another way of combining colours, or for a picture too
/// large to keep.
bool draw(QPainter* painter, const QRectF& area, const QByteArray& look, const std::function<void(QPainter&)>& paint);

} // namespace nodegraph::look_pictures
