#include "tools/sample_photos/CameraScene.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "tools/sample_photos/PhotoComposer.h"

namespace sample_photos {

namespace graphics = dobrelant::graphics;

namespace {

// Small offsets in frame pixels, visited in turn.
const std::array<cv::Point, 4> kShake{{{0, 0}, {3, -2}, {-2, 3}, {2, 1}}};

// The 9:16 part of the still that the video shows: its width and its left edge.
struct VideoPart {
  int width;
  int left;
};

VideoPart videoPart(const CameraSceneOptions& options) {
  const double videoRatio = static_cast<double>(options.frameSize.width) / options.frameSize.height;
  const int width = std::min(options.stillSize.width, static_cast<int>(options.stillSize.height * videoRatio));
  return {width, (options.stillSize.width - width) / 2};
}

}  // namespace

std::array<cv::Point2d, 4> sceneStillCorners(std::uint32_t seed, const CameraSceneOptions& options) {
  const VideoPart part = videoPart(options);
  auto corners = composedPageCorners(Random(seed), cv::Size(part.width, options.stillSize.height));
  for (auto& corner : corners) corner += cv::Point2d(part.left, 0);
  return corners;
}

graphics::Image imageFromBGR(const cv::Mat& bgr) {
  graphics::Bitmap bitmap(bgr.cols, bgr.rows);
  cv::Mat bgra(bgr.rows, bgr.cols, CV_8UC4, bitmap.pixels.data(), static_cast<std::size_t>(bitmap.stride));
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  return graphics::Image(std::make_shared<const graphics::Bitmap>(std::move(bitmap)));
}

CameraScene renderCameraScene(std::uint32_t seed, const CameraSceneOptions& options) {
  // The page is placed within the part of the sensor that the video shows; the rest of the desk
  // beyond it is the video part's texture mirrored.
  const VideoPart part = videoPart(options);
  Random random(seed);
  const SamplePhoto composed = composePhoto(random, cv::Size(part.width, options.stillSize.height));
  const int side = part.left;
  const int videoWidth = part.width;
  cv::Mat still;
  cv::copyMakeBorder(composed.bgr, still, 0, 0, side, options.stillSize.width - videoWidth - side, cv::BORDER_REFLECT_101);

  CameraScene scene;
  scene.still = imageFromBGR(still);
  for (int i = 0; i < 4; ++i) scene.stillCorners[i] = composed.corners[i] + cv::Point2d(side, 0);

  const double scale = static_cast<double>(options.frameSize.width) / videoWidth;
  cv::Mat steady;
  cv::resize(composed.bgr, steady, options.frameSize, 0, 0, cv::INTER_AREA);
  const std::size_t variants = options.handShake ? kShake.size() : 1;
  for (std::size_t v = 0; v < variants; ++v) {
    const cv::Matx23d shift(1, 0, kShake[v].x, 0, 1, kShake[v].y);
    cv::Mat frame;
    cv::warpAffine(steady, frame, shift, options.frameSize, cv::INTER_NEAREST, cv::BORDER_REFLECT_101);
    scene.frames.push_back(imageFromBGR(frame));
    std::array<cv::Point2d, 4> corners;
    for (int i = 0; i < 4; ++i) corners[i] = composed.corners[i] * scale + cv::Point2d(kShake[v]);
    scene.frameCorners.push_back(corners);
  }
  return scene;
}

std::shared_ptr<dobrelant::capture::VirtualCamera> makeSceneCamera(std::shared_ptr<const CameraScene> scene,
                                                                  dobrelant::capture::VirtualCamera::Options options) {
  options.stillScene = [scene](std::uint64_t) { return scene->still; };
  return std::make_shared<dobrelant::capture::VirtualCamera>(
      [scene](std::uint64_t index) { return scene->frames[index % scene->frames.size()]; }, std::move(options));
}

}  // namespace sample_photos
