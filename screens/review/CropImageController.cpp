#include "screens/review/CropImageController.h"

#include <array>

#include "platform/ui/Bundle.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "screens/review/FittedImagePoints.h"
#include "screens/review/ForcePortrait.h"
#include "screens/review/ReviewMessages.h"
#include "screens/toast/Toast.h"

namespace dobrelant::screens {
namespace {

using services::Config;

const graphics::Color kHighlightColor{0, 0, 1, 1};
const graphics::Color kPlainBorderColor = graphics::Color::white();
constexpr double kThumbnailBorderWidth = 1.0;
constexpr std::int64_t kQuarterTurnDegrees = 90;

bool croppingEnabled() { return Config::CaptureSupport::DocumentCropping() != services::CroppingType::disabled; }

template <class T>
void connect(std::weak_ptr<T>& slot, const std::shared_ptr<ui::View>& view) {
  if (auto typed = std::dynamic_pointer_cast<T>(view)) slot = typed;
}

void setHidden(const std::weak_ptr<ui::View>& view, bool hidden) {
  if (auto v = view.lock()) v->setHidden(hidden);
}

void setBorder(const std::weak_ptr<ui::ImageView>& view, const graphics::Color& color) {
  if (auto v = view.lock()) v->layer().borderColor = color;
}

}  // namespace

CropImageController::CropImageController()
    : imageOpsAIHandle(std::make_shared<native::IImageOpsAI>()),
      workQueue_(dispatch::Queue::makeSerial("CropImageController.work")) {
  registerAction("btnCropTap:", [this](ui::Control& c) { btnCropTap(c); });
  registerAction("btnRotateTap:", [this](ui::Control& c) { btnRotateTap(c); });
  registerAction("btnFilterTap:", [this](ui::Control& c) { btnFilterTap(c); });
  registerAction("btnFilterCrossTap:", [this](ui::Control& c) { btnFilterCrossTap(c); });
  registerAction("btnOrignalFilterTap:", [this](ui::Control& c) { btnOrignalFilterTap(c); });
  registerAction("ActionAdd:", [this](ui::Control& c) { ActionAdd(c); });
  registerAction("ActionSave:", [this](ui::Control& c) { ActionSave(c); });
  registerAction("ActionRetry:", [this](ui::Control& c) { ActionRetry(c); });
  registerAction("backButtonTap:", [this](ui::Control& c) { backButtonTap(c); });
  registerAction("ActionEdit:", [](ui::Control&) {});
  registerAction("ActionResize:", [](ui::Control&) {});
}

bool CropImageController::setOutlet(std::string_view name, const std::shared_ptr<ui::View>& view) {
  ViewController::setOutlet(name, view);
  const std::array<std::pair<std::string_view, std::weak_ptr<ui::ImageView>*>, 6> imageViews{{
      {"imageView", &imageView},
      {"orignalImageView", &orignalImageView},
      {"enhanceImageView", &enhanceImageView},
      {"grayImageView", &grayImageView},
      {"xeroxImageView", &xeroxImageView},
      {"imgViewCrop", &imgViewCrop},
  }};
  const std::array<std::pair<std::string_view, std::weak_ptr<ui::View>*>, 4> views{{
      {"filtersView", &filtersView},
      {"rotateBarView", &rotateBarView},
      {"filterBarView", &filterBarView},
      {"cropBarView", &cropBarView},
  }};
  const std::array<std::pair<std::string_view, std::weak_ptr<ui::Button>*>, 5> buttons{{
      {"btnCrop", &btnCrop},
      {"btnCropBack", &btnCropBack},
      {"btnCompleted", &btnCompleted},
      {"btnAddMore", &btnAddMore},
      {"btnRetry", &btnRetry},
  }};
  for (const auto& [outletName, slot] : imageViews) {
    if (name == outletName) connect(*slot, view);
  }
  for (const auto& [outletName, slot] : views) {
    if (name == outletName) connect(*slot, view);
  }
  for (const auto& [outletName, slot] : buttons) {
    if (name == outletName) connect(*slot, view);
  }
  if (name == "lblCrop") connect(lblCrop, view);
  return true;
}

void CropImageController::viewDidLoad() {
  forcePortrait();
  ViewController::viewDidLoad();
  // A presenter without a cropped page hands over the uncropped one as the page under review.
  if (!croppedImage) croppedImage = Image;
  const auto shown = imageView.lock();
  if (croppingEnabled()) {
    if (shown) shown->setImage(croppedImage);
    setHidden(cropBarView, false);
    setupPolygonCropView();
    for (const auto* thumbnail : {&orignalImageView, &enhanceImageView, &grayImageView, &xeroxImageView}) {
      if (auto v = thumbnail->lock()) v->layer().borderWidth = kThumbnailBorderWidth;
      setBorder(*thumbnail, kPlainBorderColor);
    }
    setBorder(orignalImageView, kHighlightColor);
  } else {
    if (shown) shown->setImage(Image);
    view()->setBackgroundColor(graphics::Color::black());
  }
  refreshFiltersAsync();
  if (shown) shown->setClipsToBounds(true);
}

void CropImageController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto back = btnCropBack.lock()) back->setTitle(std::string(), ui::stateNormal);
  setButtonsEnabled(true);
}

void CropImageController::setButtonsEnabled(bool enabled) {
  for (const auto* button : {&btnCompleted, &btnAddMore, &btnRetry, &btnCrop}) {
    if (auto b = button->lock()) b->setUserInteractionEnabled(enabled);
  }
}

void CropImageController::setupPolygonCropView() {
  // The editor's size comes from the uncropped page; without one there is nothing to edit.
  if (!Image) return;
  // The editor lies inside the image view, so it starts at the image view's own origin: the crop
  // reads its vertices as image-view points.
  polygonCropView = ui::View::make<PolygonCropView>(graphics::Rect{{0, 0}, Image->size()});
  polygonCropView->setBackgroundColor(graphics::Color::clear());
  if (InitialCropVertices) {
    polygonCropView->cropVertices = inImageViewPoints(*InitialCropVertices);
  } else if (InitialCropRect) {
    polygonCropView->cropVertices = inImageViewPoints(PolygonCropView::rectToPoints(*InitialCropRect));
  }
  if (croppedImage) polygonCropView->imageSize = croppedImage->size();
}

std::vector<graphics::Point> CropImageController::inImageViewPoints(std::vector<graphics::Point> points) const {
  const auto shown = imageView.lock();
  if (!InitialCropViewSize || !Image || !shown) return points;
  return carryToFittedView(points, Image->size(), *InitialCropViewSize, shown->frame().size);
}

void CropImageController::showPolygonCropView() {
  const auto shown = imageView.lock();
  if (!shown || !polygonCropView) return;
  shown->addSubview(polygonCropView);
  shown->bringSubviewToFront(polygonCropView);
}

void CropImageController::btnFilterTap(ui::Control&) {
  if (auto filters = filtersView.lock()) filters->setHidden(!filters->isHidden());
}

void CropImageController::btnFilterCrossTap(ui::Control&) { setHidden(filtersView, true); }

void CropImageController::btnOrignalFilterTap(ui::Control& sender) {
  const std::array<const std::weak_ptr<ui::ImageView>*, 4> thumbnails{&orignalImageView, &enhanceImageView,
                                                                     &grayImageView, &xeroxImageView};
  const std::int64_t tag = sender.tag();
  if (tag < 1 || tag > static_cast<std::int64_t>(thumbnails.size())) return;
  const auto& chosen = *thumbnails[static_cast<std::size_t>(tag - 1)];
  for (const auto* thumbnail : thumbnails) setBorder(*thumbnail, thumbnail == &chosen ? kHighlightColor : kPlainBorderColor);
  const auto shown = imageView.lock();
  const auto source = chosen.lock();
  if (shown) shown->setImage(source ? source->image() : std::nullopt);
}

void CropImageController::btnRotateTap(ui::Control&) {
  setHidden(filtersView, true);
  const auto shown = imageView.lock();
  if (!shown || !shown->image()) return;
  graphics::Image turned;
  try {
    turned = services::ImgHelper::shared().rotateImage(*shown->image(), kQuarterTurnDegrees, false);
  } catch (const services::ImgException&) {
    services::ImgHelper::setLastError("Error rotating bitmap ");
    return;
  }
  shown->setImage(turned);
  rotateFiltersAsync();
}

void CropImageController::btnCropTap(ui::Control&) {
  if (!croppingEnabled()) {
    show_toast(*this, std::string(kCroppingDisabledMessage));
    return;
  }
  setHidden(filtersView, true);
  const auto shown = imageView.lock();
  if (!polygonCropView || !shown) {
    show_toast(*this, std::string(kUnableToCropMessage));
    return;
  }
  const ui::Bundle bundle = ui::Bundle::library();
  const auto caption = [&](const char* text) {
    if (auto label = lblCrop.lock()) label->setText(text);
    if (auto icon = imgViewCrop.lock()) icon->setImage(bundle.image(text));
  };
  if (isCropViewPresented) {
    shown->setContentMode(ui::ContentMode::scaleAspectFit);
    caption("ReCrop");
    const auto bounds = InitialCropRect ? inImageViewPoints(PolygonCropView::rectToPoints(*InitialCropRect))
                                        : PolygonCropView::rectToPoints(shown->bounds());
    croppedImage = services::ImgHelper::shared().perspectiveCrop(polygonCropView->cropVertices, *shown, bounds);
    if (!croppedImage) {
      show_toast(*this, std::string(kUnableToCropMessage));
      croppedImage = Image;
    }
    shown->setImage(croppedImage);
    polygonCropView->removeFromSuperview();
    setHidden(rotateBarView, false);
    setHidden(filterBarView, false);
    refreshFiltersAsync();
  } else {
    setHidden(rotateBarView, true);
    setHidden(filterBarView, true);
    caption("Crop");
    shown->setImage(Image);
    showPolygonCropView();
  }
  isCropViewPresented = !isCropViewPresented;
}

}  // namespace dobrelant::screens
