/*
 * Shrinks images by area averaging in two one-dimensional passes. For each axis, coverage works
 * out once which source pixels a target pixel covers and with what weight. areaDownscale applies
 * the column shares to every source row, collecting the results in a float buffer, and then
 * applies the row shares to that buffer. Values are rounded to bytes only at the end, so the
 * passes do not add up rounding errors. fitWithin stands apart and just computes a size.
 */
#include "core/stdblocks/preview_scaling.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plexora::stdblocks {
namespace {

/// One source pixel's share in a target pixel.
struct Share {
    int source;
    float weight;
};

/// For each of `target` pixels along one axis, the source pixels it covers and their weights
/// (summing to one).
std::vector<std::vector<Share>> coverage(int source, int target)
{
    std::vector<std::vector<Share>> result(static_cast<std::size_t>(target));
    // Source pixels per target pixel. From 5 to 2 the ratio is 2.5: target 0 takes pixels 0 and 1
    // at 0.4 each and pixel 2 at 0.2, and target 1 takes the rest of pixel 2 at 0.2 and pixels 3
    // and 4 at 0.4.
    const double ratio = static_cast<double>(source) / target;
    for (int t = 0; t < target; ++t) {
        const double begin = t * ratio;
        const double end = (t + 1) * ratio;
        // The bound by source keeps the index inside the image if rounding puts the last end
        // slightly above it.
        for (int s = static_cast<int>(std::floor(begin)); s < std::min(source, static_cast<int>(std::ceil(end))); ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
            if (covered > 0.0)
                result[static_cast<std::size_t>(t)].push_back({s, static_cast<float>(covered / ratio)});
        }
    }
    return result;
}

} // namespace

QSize fitWithin(QSize size, int longest)
{
    const int side = std::max(size.width(), size.height());
    if (side <= longest || longest < 1)
        return size;
    // 4000x3000 within 1000 gives 1000x750. For 5000x2 within 100 the height rounds to 0 and is
    // raised to 1.
    const double scale = static_cast<double>(longest) / side;
    return {std::max(1, static_cast<int>(std::lround(size.width() * scale))),
            std::max(1, static_cast<int>(std::lround(size.height() * scale)))};
}

QImage areaDownscale(const QImage& image, QSize size)
{
    if (image.isNull())
        return {};
    const int sw = image.width();
    const int sh = image.height();
    const int tw = std::clamp(size.width(), 1, sw);
    const int th = std::clamp(size.height(), 1, sh);
    if (tw == sw && th == sh)
        return image;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // In both formats a channel is one byte, so the loops below can average the bytes alike
    // without knowing which channel is which.
    const QImage source = grey ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int channels = grey ? 1 : 4;
    const auto columns = coverage(sw, tw);
    const auto rows = coverage(sh, th);

    // Across first (every source row to the target width), then down.
    std::vector<float> across(static_cast<std::size_t>(sh) * tw * channels, 0.0f);
    for (int y = 0; y < sh; ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes, so
        // grey rows need not be contiguous.
        const uchar* line = source.constScanLine(y);
        float* out = across.data() + static_cast<std::size_t>(y) * tw * channels;
        for (int x = 0; x < tw; ++x) {
            for (const Share& share : columns[static_cast<std::size_t>(x)]) {
                const uchar* pixel = line + static_cast<std::size_t>(share.source) * channels;
                for (int c = 0; c < channels; ++c)
                    out[x * channels + c] += share.weight * pixel[c];
            }
        }
    }
    QImage result(tw, th, source.format());
    std::vector<float> sum(static_cast<std::size_t>(tw) * channels);
    for (int y = 0; y < th; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const Share& share : rows[static_cast<std::size_t>(y)]) {
            const float* in = across.data() + static_cast<std::size_t>(share.source) * tw * channels;
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += share.weight * in[i];
        }
        uchar* line = result.scanLine(y);
        // Covers the pixel bytes and leaves any row padding alone. The clamp catches float weights
        // that add up to slightly more than one.
        for (std::size_t i = 0; i < sum.size(); ++i)
            line[i] = static_cast<uchar>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return result;
}

} // namespace plexora::stdblocks
