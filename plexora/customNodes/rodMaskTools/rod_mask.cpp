/*
 * Turns a path of centres into rod placements and paints a filled, rotated rectangle at each.
 * `sampleRodCenters` measures the path with `cumulativeLengths`, derives the number of samples
 * with `floorDivide` and interpolates each sample on its segment. `fillRods` then draws at those
 * points, using the rod length from `rodHeight`. No state is kept between calls.
 */
#include "customNodes/rodMaskTools/rod_mask.hpp"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <stdexcept>

namespace plexora::rodmask {
namespace {

// Python's float floor division, so the sample count matches `total_length // step`.
double floorDivide(double a, double b)
{
    // `fmod` takes the sign of `a`, so the quotient must drop by one when the signs differ: for -7
    // and 2, `mod` is -1 and `div` is -3, corrected to -4. A zero `b` gives NaN, which the caller
    // rejects.
    double mod = std::fmod(a, b);
    double div = (a - mod) / b;
    if (mod != 0.0 && ((b < 0) != (mod < 0)))
        div -= 1.0;
    double floored = div != 0.0 ? std::floor(div) : std::copysign(0.0, a / b);
    // Rounding can leave `div` just below a whole number; `floor` would then lose one, and this
    // puts it back.
    if (div - floored > 0.5)
        floored += 1.0;
    return floored;
}

// Cumulative path lengths c(0..N-1), accumulated in float32.
std::vector<float> cumulativeLengths(const std::vector<cv::Point2f>& centers)
{
    std::vector<float> cumulative(centers.size(), 0.0F);
    float running = 0.0F;
    for (std::size_t k = 1; k < centers.size(); ++k) {
        const float dx = centers[k].x - centers[k - 1].x;
        const float dy = centers[k].y - centers[k - 1].y;
        const float squared = dx * dx + dy * dy;
        running += std::sqrt(squared);
        cumulative[k] = running;
    }
    return cumulative;
}

} // namespace

int rodHeight(long long rows, long long columns)
{
    // The diagonal is truncated before the multiplication: 100 x 100 gives 141 and then 423, not
    // 424.
    return static_cast<int>(std::hypot(static_cast<double>(rows), static_cast<double>(columns))) * 3;
}

std::vector<cv::Point2f> sampleRodCenters(const std::vector<cv::Point2f>& centers, double rodWidth)
{
    if (centers.empty())
        throw std::invalid_argument("centers must hold at least one point");
    const std::vector<float> c = cumulativeLengths(centers);
    const float totalLength = c.back();
    if (static_cast<double>(totalLength) < rodWidth)
        return centers;

    // A length of 11 and a width of 4 give 11 // 2 = 5 samples. They are then spread over the
    // whole length, 2.75 apart, not 2.
    const double count = floorDivide(static_cast<double>(totalLength), rodWidth / 2.0);
    if (!std::isfinite(count))
        throw std::invalid_argument("the tool width gives no finite number of rod positions");
    if (count < 0)
        throw std::invalid_argument("Number of samples, " + std::to_string(static_cast<long long>(count))
                                    + ", must be non-negative.");
    const auto samples = static_cast<std::size_t>(count);

    // Evenly spaced positions from 0 to the whole length, both included, in float64.
    const double delta = static_cast<double>(totalLength);
    // The test keeps `samples - 1` from being zero, or from wrapping around when there are no
    // samples.
    const double spacing = samples > 1 ? delta / static_cast<double>(samples - 1) : 0.0;
    std::vector<cv::Point2f> sampled;
    sampled.reserve(samples);
    std::size_t i = 0;
    for (std::size_t k = 0; k < samples; ++k) {
        // The last position is set to the exact length, since the product could miss it by
        // rounding.
        const double t = (samples > 1 && k == samples - 1) ? delta : static_cast<double>(k) * spacing;
        // `t` only grows, so `i` never moves back, and the bound stops it at the last segment.
        // With lengths 0, 5, 11 and `t` = 5.5, `i` becomes 1 and `alpha` is 0.5 / 6.
        while (i + 2 < centers.size() && static_cast<double>(c[i + 1]) < t)
            ++i;
        const std::size_t next = std::min(i + 1, centers.size() - 1);
        const float segment = c[next] - c[i];
        // Coincident centres: the sample stays on the first of them.
        const double alpha = segment != 0.0F ? (t - static_cast<double>(c[i])) / static_cast<double>(segment) : 0.0;
        const auto keep = static_cast<float>(1.0 - alpha);
        const auto move = static_cast<float>(alpha);
        sampled.emplace_back(keep * centers[i].x + move * centers[next].x, keep * centers[i].y + move * centers[next].y);
    }
    return sampled;
}

void fillRods(cv::Mat& mask, const std::vector<cv::Point2f>& centers, double rodWidth, int height, double angle,
              double fillValue)
{
    // At angle 0 the width lies along x and the long side along y.
    const cv::Size2f size(static_cast<float>(rodWidth), static_cast<float>(height));
    cv::Mat corners;
    std::vector<cv::Point> box(4);
    for (const cv::Point2f& center : centers) {
        cv::boxPoints(cv::RotatedRect(center, size, static_cast<float>(angle)), corners);
        for (int j = 0; j < 4; ++j) {
            // Truncation toward zero, like an integer conversion of the corner array.
            box[static_cast<std::size_t>(j)] = cv::Point(static_cast<int>(corners.at<float>(j, 0)),
                                                         static_cast<int>(corners.at<float>(j, 1)));
        }
        // The corners come in order around the rectangle, as a convex fill needs. Parts outside
        // the mask are clipped, and overlapping rods write the same value again.
        cv::fillConvexPoly(mask, box, cv::Scalar(fillValue));
    }
}

} // namespace plexora::rodmask
