// Page accuracy on both cropping roads: the corners the camera screen crops with (its live
// corner validation on the frame or on the photo) against the scene's true corners in the photo,
// with the same image services and geometry the screen uses. The detect-on-capture road is also
// measured with the fixed divisors (2.7, 2.75) the outline used before, and the live road without
// cutting the photo to the part the video showed, to show what each mend changes.
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench/camera/CameraBench.h"
#include "platform/dispatch/MainLoop.h"
#include "screens/camera/LiveCornerGeometry.h"
#include "services/corner/CornerInferenceEngine.h"
#include "services/imghelper/ImgHelper.h"
#include "tools/sample_photos/CameraScene.h"

namespace camera_bench {
namespace {

using namespace dobrelant;
using graphics::Point;

const graphics::Size kView{390, 644};              // the camera screen's image view
const graphics::Rect kGuide{{30, 30}, {330, 584}};  // its guide rectangle
constexpr double kFixedDivisorX = 2.7, kFixedDivisorY = 2.75;
constexpr double kFramedShare = 0.25;

struct Answer : services::CornerEngineCallback {
  bool ready = false, failed = false;
  void onEngineReady(services::CornerInferenceEngine&) override { ready = true; }
  void onEngineFailed(const foundation::PlatformError&) override { failed = true; }
};

// The part of the still an image cut from its centre covers: left and top edge, pixels per point.
struct Placement {
  double left, top, scale;
};

Placement placement(const graphics::Image& still, const graphics::Image& shown) {
  return {(still.pixelWidth() - shown.pixelWidth()) / 2.0, (still.pixelHeight() - shown.pixelHeight()) / 2.0,
          shown.pixelWidth() / kView.width};
}

// The page as a user frames it: inside the guide and filling a fair part of it (the screen
// takes outlines covering less than a fifth of the guide for a miss and shows the guide instead).
bool framedInGuide(const std::array<cv::Point2d, 4>& corners, const Placement& p) {
  std::vector<Point> inView;
  for (const auto& c : corners) {
    const double x = (c.x - p.left) / p.scale, y = (c.y - p.top) / p.scale;
    if (x < kGuide.minX() || x > kGuide.maxX() || y < kGuide.minY() || y > kGuide.maxY()) return false;
    inView.push_back({x, y});
  }
  return screens::coveredGuideArea(inView, kGuide) >= kFramedShare * kGuide.width() * kGuide.height();
}

double cornerError(const std::vector<Point>& outline, const Placement& p, const std::array<cv::Point2d, 4>& truth) {
  const double diagonal = std::hypot(truth[2].x - truth[0].x, truth[2].y - truth[0].y);
  double total = 0;
  for (int i = 0; i < 4; ++i) {
    total += std::hypot(outline[i].x * p.scale + p.left - truth[i].x, outline[i].y * p.scale + p.top - truth[i].y);
  }
  return total / 4 / diagonal;
}

std::vector<Point> outlineFor(const services::CornerInferenceEngine& engine, const graphics::Image& image) {
  const auto points = screens::imagePointsToView(engine.detectCorners(image), image.size(), kView);
  return points ? screens::guidedOutline(*points, kGuide) : screens::rectToPoints(kGuide);
}

std::vector<Point> outlineWithFixedDivisors(const services::CornerInferenceEngine& engine, const graphics::Image& image) {
  std::vector<Point> points = engine.detectCorners(image);
  for (Point& p : points) p = {p.x / kFixedDivisorX, p.y / kFixedDivisorY};
  return screens::guidedOutline(points, kGuide);
}

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / values.size();
}

}  // namespace

int runPageAccuracy(int scenes, std::uint32_t firstSeed) {
  auto answer = std::make_shared<Answer>();
  auto& engine = services::CornerInferenceEngine::shared();
  engine.loadModel(answer);
  dispatch::MainLoop::pumpUntil([&] { return answer->ready || answer->failed; }, std::chrono::seconds(60));
  if (!answer->ready) {
    std::fprintf(stderr, "camera_bench: the corner model did not load\n");
    return 1;
  }
  auto& helper = services::ImgHelper::shared();
  const double viewRatio = kView.width / kView.height;
  const sample_photos::CameraSceneOptions options;
  const double videoRatio = static_cast<double>(options.frameSize.width) / options.frameSize.height;

  std::vector<double> live, liveWholePhoto, onCapture, onCaptureFixed;
  int skipped = 0;
  for (std::uint32_t seed = firstSeed; static_cast<int>(live.size()) < scenes; ++seed) {
    // Only pages the user has framed in the guide, as the screen asks.
    const auto truth = sample_photos::sceneStillCorners(seed, options);
    const graphics::Size still{static_cast<double>(options.stillSize.width), static_cast<double>(options.stillSize.height)};
    const double fittedWidth = std::min(still.width, still.height * viewRatio);
    const double videoWidth = std::min(still.width, still.height * videoRatio);
    const Placement photoRoad{(still.width - fittedWidth) / 2, (still.height - fittedWidth / viewRatio) / 2, fittedWidth / kView.width};
    const Placement videoRoad{(still.width - videoWidth) / 2, (still.height - videoWidth / viewRatio) / 2, videoWidth / kView.width};
    if (!framedInGuide(truth, photoRoad) || !framedInGuide(truth, videoRoad)) {
      ++skipped;
      continue;
    }
    const auto scene = sample_photos::renderCameraScene(seed, options);

    // Live road: the outline of the frame as shown, applied to the photo cut as the screen cuts it.
    const auto frame = helper.cropToAspectRatio(scene.frames.front(), viewRatio);
    const auto videoPart = helper.cropToAspectRatio(scene.still, videoRatio);
    const auto livePhoto = videoPart ? helper.cropToAspectRatio(*videoPart, viewRatio) : std::nullopt;
    const auto wholePhoto = helper.cropToAspectRatio(scene.still, viewRatio);
    if (!frame || !livePhoto || !wholePhoto) return 1;
    const auto liveOutline = outlineFor(engine, *frame);
    live.push_back(cornerError(liveOutline, placement(scene.still, *livePhoto), truth));
    liveWholePhoto.push_back(cornerError(liveOutline, placement(scene.still, *wholePhoto), truth));

    // Detect on capture: the outline of the fitted photo itself.
    onCapture.push_back(cornerError(outlineFor(engine, *wholePhoto), placement(scene.still, *wholePhoto), truth));
    onCaptureFixed.push_back(
        cornerError(outlineWithFixedDivisors(engine, *wholePhoto), placement(scene.still, *wholePhoto), truth));
    std::printf("  seed %u: live %.2f %%, on capture %.2f %% (fixed divisors %.2f %%)\n", seed, 100 * live.back(),
                100 * onCapture.back(), 100 * onCaptureFixed.back());
    std::fflush(stdout);
  }
  std::printf("page accuracy over %d scenes (seeds from %u; %d skipped: page not framed in the guide),\n", scenes,
              firstSeed, skipped);
  std::printf("mean corner error as a share of the page diagonal:\n");
  std::printf("  live detection                       %.2f %%\n", 100 * mean(live));
  std::printf("  live, photo not cut to the video     %.2f %%  (before the mend)\n", 100 * mean(liveWholePhoto));
  std::printf("  detect on capture                    %.2f %%\n", 100 * mean(onCapture));
  std::printf("  detect on capture, fixed divisors    %.2f %%  (before the mend)\n", 100 * mean(onCaptureFixed));
  return 0;
}

}  // namespace camera_bench
