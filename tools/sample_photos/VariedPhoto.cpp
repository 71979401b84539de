#include "tools/sample_photos/VariedPhoto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "tools/sample_photos/Background.h"
#include "tools/sample_photos/Disturbances.h"
#include "tools/sample_photos/PageRenderer.h"
#include "tools/sample_photos/PhotoParts.h"

namespace sample_photos {
namespace {

using Quad = std::array<cv::Point2d, 4>;

constexpr std::array<const char*, 13> kScenes = {
    "standard",      "light surface", "white on white", "coloured light", "shadow and glare",
    "textured surface", "clutter",    "steep tilt",     "out of frame",   "page size",
    "dark content",  "degraded",      "two pages"};

// How often a scene's disturbance is mixed into a photo of another scene.
constexpr double kMixedIn = 0.12;

cv::Size frameFrom(cv::Size sensor, Random& random) {
  if (!random.chance(0.4)) return sensor;
  // A 16:9 frame (video or a wide photo mode) with the sensor's long side.
  const int longSide = std::max(sensor.width, sensor.height), shortSide = longSide * 9 / 16;
  return sensor.width >= sensor.height ? cv::Size(longSide, shortSide) : cv::Size(shortSide, longSide);
}

double quadArea(const Quad& quad) {
  std::vector<cv::Point2f> points(quad.begin(), quad.end());
  return std::abs(cv::contourArea(points));
}

bool overlaps(const Quad& a, const Quad& b) {
  std::vector<cv::Point2f> pa(a.begin(), a.end()), pb(b.begin(), b.end()), common;
  return cv::intersectConvexConvex(pa, pb, common) > 0;
}

// Moves the page so that part of it leaves the photo.
void pushOutOfFrame(Quad& quad, cv::Size size, Random& random) {
  double minX = quad[0].x, maxX = minX, minY = quad[0].y, maxY = minY;
  for (const auto& p : quad) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const double share = random.uniform(0.05, 0.3);
  cv::Point2d shift(0, 0);
  const int side = random.integer(0, 3);
  if (side == 0) shift.x = -minX - share * (maxX - minX);
  if (side == 1) shift.x = size.width - maxX + share * (maxX - minX);
  if (side == 2) shift.y = -minY - share * (maxY - minY);
  if (side == 3) shift.y = size.height - maxY + share * (maxY - minY);
  for (auto& p : quad) p += shift;
}

// The corners clamped to the photo (a screen clamps them anyway) and named by where they are in
// the photo: the corner most up and to the left of the centre first, then clockwise. Steep turns
// move the page's own top-left corner elsewhere.
Quad inPhotoOrder(Quad quad, cv::Size size) {
  for (auto& p : quad) p = {std::clamp(p.x, 0.0, static_cast<double>(size.width)), std::clamp(p.y, 0.0, static_cast<double>(size.height))};
  cv::Point2d centre(0, 0);
  for (const auto& p : quad) centre += p * 0.25;
  std::array<double, 4> angle{};
  for (int i = 0; i < 4; ++i) angle[i] = std::atan2(quad[i].y - centre.y, quad[i].x - centre.x);
  std::array<int, 4> order = {0, 1, 2, 3};
  std::sort(order.begin(), order.end(), [&](int a, int b) { return angle[a] < angle[b]; });
  // Clockwise on screen is increasing angle with y down; up-left is at -135 degrees.
  const auto offUpLeft = [&](int i) { return std::abs(std::remainder(angle[i] + 0.75 * CV_PI, 2 * CV_PI)); };
  const int first = static_cast<int>(std::min_element(order.begin(), order.end(), [&](int a, int b) { return offUpLeft(a) < offUpLeft(b); }) - order.begin());
  Quad ordered;
  for (int i = 0; i < 4; ++i) ordered[i] = quad[order[(first + i) % 4]];
  return ordered;
}

}  // namespace

SamplePhoto composeVariedPhoto(cv::Size sensor, Random& random) {
  const cv::Size size = frameFrom(sensor, random);
  const std::string scene = kScenes[random.integer(0, static_cast<int>(kScenes.size()) - 1)];
  const auto is = [&](const char* name) { return scene == name; };
  const auto mixes = [&](const char* name) { return is(name) || random.chance(kMixedIn); };

  PoseRanges pose{.roll = 35, .pitch = 30, .yaw = 25, .minFill = 0.35, .maxFill = 0.95};
  if (is("steep tilt")) pose = {.roll = 60, .pitch = 45, .yaw = 40, .minFill = 0.4, .maxFill = 0.95};
  if (is("page size")) {
    const bool small = random.chance(0.5);
    pose.minFill = small ? 0.15 : 0.95, pose.maxFill = small ? 0.35 : 1.0;
  }
  if (is("two pages")) pose.minFill = 0.45, pose.maxFill = 0.75;
  Quad quad = pageQuad(size, random, pose);
  if (is("out of frame")) pushOutOfFrame(quad, size, random);

  PageLook look;
  if (is("light surface")) look.minPaper = 0.7, look.maxPaper = 0.95;
  look.pictures = mixes("dark content");
  const int smallestPrint = 200;
  const PlacedPage page = placePage(renderPage(pageWidthFor(quad, smallestPrint), random, look), quad, size);

  SurfaceLook surfaceLook{.minLevel = 20, .maxLevel = 170};
  if (is("light surface")) surfaceLook = {.minLevel = 150, .maxLevel = 235, .saturation = 0.6};
  if (is("white on white")) surfaceLook = {.minLevel = 200, .maxLevel = 250, .saturation = 0.25};
  cv::Mat photo = renderBackground(size, random, surfaceLook);
  if (mixes("textured surface")) weaveCloth(photo, random);
  if (mixes("clutter")) scatterClutter(photo, random);

  if (is("two pages")) {
    // A second, smaller sheet beside the document, clear of it.
    PoseRanges other = pose;
    other.minFill = 0.25, other.maxFill = 0.6;
    for (int attempt = 0; attempt < 20; ++attempt) {
      const Quad second = pageQuad(size, random, other);
      if (quadArea(second) > 0.8 * quadArea(quad) || overlaps(second, quad)) continue;
      layPage(photo, placePage(renderPage(pageWidthFor(second, smallestPrint), random), second, size), random);
      break;
    }
  }
  layPage(photo, page, random);

  applyLighting(photo, random);
  if (mixes("coloured light")) colourLight(photo, random);
  if (is("shadow and glare")) {
    const bool shadow = random.chance(0.7);
    if (shadow) castHardShadow(photo, random);
    if (!shadow || random.chance(0.4)) addGlare(photo, random);
  } else {
    if (random.chance(kMixedIn)) castHardShadow(photo, random);
    if (random.chance(kMixedIn)) addGlare(photo, random);
  }

  const bool degraded = mixes("degraded");
  const double longSide = std::max(size.width, size.height);
  const double blur = degraded ? random.uniform(0.002, 0.008) * longSide : random.uniform(0.5, 1.5);
  const double noise = degraded ? random.uniform(6, 18) : random.uniform(1.5, 5);
  blurAndNoise(photo, blur, noise, random.next());

  SamplePhoto result;
  photo.convertTo(result.bgr, CV_8UC3);
  result.corners = inPhotoOrder(quad, size);
  result.scene = scene;
  result.jpegQuality = degraded ? random.uniform(0.2, 0.6) : random.uniform(0.75, 0.95);
  return result;
}

}  // namespace sample_photos
