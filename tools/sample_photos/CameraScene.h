#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/capture/VirtualCamera.h"
#include "platform/graphics/Image.h"

namespace sample_photos {

// A rendered page on a desk as a phone's back camera sees it: photos are the whole 3:4 sensor
// picture, video frames its centred 9:16 part scaled down (as a phone's 1920 x 1080 video is a
// crop of its 4032 x 3024 sensor). All sizes are of upright pictures (width x height).
struct CameraSceneOptions {
  cv::Size stillSize{3024, 4032};
  cv::Size frameSize{1080, 1920};
  // Frames move by a few pixels from one to the next, as from a hand-held phone.
  bool handShake = false;
};

struct CameraScene {
  dobrelant::graphics::Image still;
  // The page's corners in the still's pixels (top-left, top-right, bottom-right, bottom-left;
  // (0, 0) is the outer corner of the top-left pixel).
  std::array<cv::Point2d, 4> stillCorners;
  // The video pictures in turn (one without hand shake), and the page's corners in each.
  std::vector<dobrelant::graphics::Image> frames;
  std::vector<std::array<cv::Point2d, 4>> frameCorners;
};

// The same seed gives the same scene. Takes about a second for a full-size still.
CameraScene renderCameraScene(std::uint32_t seed, const CameraSceneOptions& options = {});

// The page's corners in the still of renderCameraScene(seed, options), without drawing it.
std::array<cv::Point2d, 4> sceneStillCorners(std::uint32_t seed, const CameraSceneOptions& options = {});

// A virtual camera filming the scene: frames in turn, photos of the whole still. Give it to
// dobrelant::capture::CaptureDevice::setAvailableDevices().
std::shared_ptr<dobrelant::capture::VirtualCamera> makeSceneCamera(std::shared_ptr<const CameraScene> scene,
                                                                  dobrelant::capture::VirtualCamera::Options options = {});

// A BGR picture as a platform image (scale 1, upright).
dobrelant::graphics::Image imageFromBGR(const cv::Mat& bgr);

}  // namespace sample_photos
