// The renderings of the page under review and their turning, off the main thread.
#include <utility>

#include "screens/review/CropImageController.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::screens {

// The background runs' own copy of the page and its renderings. Only the work queue touches it;
// the main thread receives copies.
struct CropImageController::WorkState {
  std::optional<graphics::Image> page;
  std::optional<graphics::Image> enhance;
  std::optional<graphics::Image> gray;
  std::optional<graphics::Image> xerox;
};

namespace {

void generateFilterImages(CropImageController::WorkState& state, const native::IImageOpsAI* operations) {
  const auto render = [&](auto operation) -> std::optional<graphics::Image> {
    if (!operations || !state.page) return std::nullopt;
    return (operations->*operation)(*state.page);
  };
  state.enhance = render(&native::IImageOpsAI::EnhanceColor);
  state.gray = render(&native::IImageOpsAI::ConvertToGrayScale);
  state.xerox = render(&native::IImageOpsAI::invertColors);
}

// Turns the four images in order; a failure stops the run and leaves the ones after it as they were.
void rotateAllImages(CropImageController::WorkState& state) {
  constexpr std::int64_t kQuarterTurnDegrees = 90;
  for (auto* image : {&state.page, &state.enhance, &state.gray, &state.xerox}) {
    if (!*image) continue;
    try {
      *image = services::ImgHelper::shared().rotateImage(**image, kQuarterTurnDegrees, false);
    } catch (const services::ImgException&) {
      return;
    }
  }
}

}  // namespace

CropImageController::~CropImageController() = default;

void CropImageController::enqueueWork(std::function<void(WorkState&)> step) {
  if (!workState_) workState_ = std::make_shared<WorkState>();
  const std::uint64_t run = ++lastQueuedRun_;
  workQueue_->async([state = workState_, step = std::move(step), screen = weak_from_this(), run] {
    step(*state);
    dispatch::Queue::main().async([screen, run, result = *state] {
      const auto strong = std::static_pointer_cast<CropImageController>(screen.lock());
      if (!strong || run != strong->lastQueuedRun_) return;
      strong->croppedImage = result.page;
      strong->enhanceImage = result.enhance;
      strong->grayImage = result.gray;
      strong->xeroxImage = result.xerox;
      strong->updateFilterThumbnails();
    });
  });
}

void CropImageController::refreshFiltersAsync() {
  enqueueWork([page = croppedImage, operations = imageOpsAIHandle](WorkState& state) {
    state.page = page;
    generateFilterImages(state, operations.get());
  });
}

void CropImageController::rotateFiltersAsync() { enqueueWork(rotateAllImages); }

void CropImageController::updateFilterThumbnails() {
  const std::pair<const std::weak_ptr<ui::ImageView>*, const std::optional<graphics::Image>*> thumbnails[] = {
      {&orignalImageView, &croppedImage},
      {&enhanceImageView, &enhanceImage},
      {&grayImageView, &grayImage},
      {&xeroxImageView, &xeroxImage},
  };
  for (const auto& [view, image] : thumbnails) {
    if (auto v = view->lock()) v->setImage(*image);
  }
}

}  // namespace dobrelant::screens
