#pragma once
// Rasterises a rod-shaped tool swept along a polyline into an 8-bit mask. The rod is as wide as
// the tool and three times as long as the image diagonal, so each placement is a straight band
// across the image; placements are spaced along the path by about half the tool width. The
// arithmetic follows the 32-bit float path lengths of the reference numpy formulation exactly.

#include <opencv2/core.hpp>

#include <vector>

namespace plexora::rodmask {

/// Rod length for an image of `rows` x `columns`: the diagonal truncated, times 3.
int rodHeight(long long rows, long long columns);

/// Where rods are placed along `centers` (in path order): the centres themselves when the path
/// is shorter than `rodWidth`, else evenly spaced samples by arc length. Throws
/// std::invalid_argument for an empty path, a zero width or a negative sample count.
std::vector<cv::Point2f> sampleRodCenters(const std::vector<cv::Point2f>& centers, double rodWidth);

/// Fills one rotated rod (width x height, angle in degrees) per centre into `mask` (CV_8UC1).
void fillRods(cv::Mat& mask, const std::vector<cv::Point2f>& centers, double rodWidth, int height,
              double angle, double fillValue);

} // namespace plexora::rodmask
