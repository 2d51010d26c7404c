#pragma once
// Downscaling for image previews by area averaging: every target pixel is the mean of the source
// area it covers, partly covered source pixels weighted by the part covered. A one-pixel line
// thus stays a continuous, dimmer line at any ratio, where picking pixels (nearest neighbour, a
// strided slice) or a bilinear filter leaves scattered dots.

#include "support/export.hpp"

#include <QImage>
#include <QSize>

namespace plexora::stdblocks {

/// `image` averaged down to `size`. A side of `size` larger than the image's is the image's, one
/// below one pixel is one; at the image's own size the image comes back as it is. Grey images stay
/// grey (Format_Grayscale8); any other reduced image is Format_ARGB32_Premultiplied, averaged
/// premultiplied so that transparent pixels lend no colour. A null image gives a null image.
PLEXORA_API QImage areaDownscale(const QImage& image, QSize size);

/// The size that fits `size` within `longest` pixels on its longer side, keeping the aspect
/// (each side at least one pixel); `size` itself when it fits.
PLEXORA_API QSize fitWithin(QSize size, int longest);

} // namespace plexora::stdblocks
