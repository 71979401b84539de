#pragma once
// The steps a photo is composed of, shared by the standard and the varied looks.
#include <array>

#include <opencv2/core.hpp>

#include "tools/sample_photos/Random.h"

namespace sample_photos {

// How far the page may turn, in degrees, and how much of the photo it may fill.
struct PoseRanges {
  double roll = 25;
  double pitch = 22;
  double yaw = 18;
  double minFill = 0.5;
  double maxFill = 0.92;
};

// The page (1 x sqrt 2) turned in space, seen through a pinhole camera and fitted into the photo
// at a random size and place with a margin all round; corners in the page's own order.
std::array<cv::Point2d, 4> pageQuad(cv::Size photo, Random& random, const PoseRanges& ranges = {});

// The sheet drawn onto the photo's grid: the warped page and how much of each pixel it covers.
struct PlacedPage {
  cv::Mat bgr;
  cv::Mat cover;
};
PlacedPage placePage(const cv::Mat& page, const std::array<cv::Point2d, 4>& quad, cv::Size size);

// The page's print width for its quad: about the resolution it gets in the photo, so the warp
// neither blurs nor aliases the print.
int pageWidthFor(const std::array<cv::Point2d, 4>& quad, int smallest);

// The mask moved by `offset` and blurred by `sigma` pixels.
cv::Mat softShadow(const cv::Mat& mask, const cv::Matx23d& offset, double sigma);

// Lays the page on the surface (float BGR) with a soft shadow under it, cast away from the light.
void layPage(cv::Mat& surface, const PlacedPage& page, Random& random);

// Multiplies the photo by a light that falls off across it and towards the edges.
void applyLighting(cv::Mat& photo, Random& random);

// The camera's blur and sensor noise.
void blurAndNoise(cv::Mat& photo, double blurSigma, double noiseSigma, std::uint32_t noiseSeed);

}  // namespace sample_photos
