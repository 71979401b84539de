#include "examples/demo_host/DeskScenes.h"

#include <algorithm>
#include <array>

#include "tools/sample_photos/CameraScene.h"

namespace demo {
namespace {

// A five-megapixel phone: its photos give A4 pages at 200 dpi from a page that fills much of the
// picture, and its 720 x 1280 video (the middle of the sensor, as phones film 16:9 from a 4:3
// sensor) keeps each frame's work small.
sample_photos::CameraSceneOptions phoneCamera() {
  sample_photos::CameraSceneOptions options;
  options.stillSize = {1944, 2592};
  options.frameSize = {720, 1280};
  return options;
}

// Scenes whose page the 720 x 1280 video shows whole and within the guide frame, with room to
// spare, biggest pages first.
constexpr std::array<std::uint32_t, DeskScenes::kMaxPages> kFramedSceneSeeds = {
    20261230, 20261232, 20261224, 20261233, 20261214, 20261229, 20261220, 20261218};

}  // namespace

DeskScenes::DeskScenes(int pageCount) {
  auto pictures = std::make_shared<std::vector<Page>>();
  for (int page = 0; page < std::clamp(pageCount, 1, kMaxPages); ++page) {
    auto scene = sample_photos::renderCameraScene(kFramedSceneSeeds[page], phoneCamera());
    pictures->push_back({scene.frames.front(), scene.still});
  }
  pages_ = std::move(pictures);
}

void DeskScenes::showNextPage() {
  const int last = pageCount() - 1;
  inView_->store(std::min(inView_->load() + 1, last));
}

std::shared_ptr<dobrelant::capture::VirtualCamera> DeskScenes::camera() const {
  dobrelant::capture::VirtualCamera::Options options;
  options.name = "Demo back camera";
  options.frameRate = kFramesPerSecond;
  options.stillScene = [pages = pages_, inView = inView_](std::uint64_t) { return (*pages)[inView->load()].still; };
  return std::make_shared<dobrelant::capture::VirtualCamera>(
      [pages = pages_, inView = inView_](std::uint64_t) { return (*pages)[inView->load()].frame; }, options);
}

}  // namespace demo
