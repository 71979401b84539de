#include "platform/picker/ImagePickerController.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

#include "platform/capture/VideoPreviewLayer.h"
#include "platform/foundation/Console.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace dobrelant::picker {

using graphics::Rect;

namespace {

std::mutex folderMutex;
std::filesystem::path& folderSetting() {
  static auto* const folder = new std::filesystem::path();
  return *folder;
}

bool isPictureFile(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

constexpr double kBarHeight = 60;
// The library's pictures: cells in this many columns, with this gap around them.
constexpr int kColumns = 3;
constexpr double kGap = 4;

}  // namespace

ImagePickerController::ImagePickerController() { setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen); }

ImagePickerController::~ImagePickerController() {
  if (session_) session_->stopRunning();
}

void ImagePickerController::setPhotoLibraryFolder(std::filesystem::path folder) {
  std::lock_guard guard(folderMutex);
  folderSetting() = std::move(folder);
}

std::filesystem::path ImagePickerController::photoLibraryFolder() {
  std::lock_guard guard(folderMutex);
  return folderSetting();
}

bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
  if (source == SourceType::camera) return !capture::CaptureDevice::devices().empty();
  std::error_code error;
  return std::filesystem::is_directory(photoLibraryFolder(), error);
}

std::vector<std::filesystem::path> ImagePickerController::libraryItems() const {
  std::vector<std::filesystem::path> items;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(photoLibraryFolder(), error)) {
    if (entry.is_regular_file(error) && isPictureFile(entry.path())) items.push_back(entry.path());
  }
  std::sort(items.begin(), items.end());
  return items;
}

void ImagePickerController::pickLibraryItem(std::size_t index) {
  const auto items = libraryItems();
  if (index >= items.size()) return;
  report(MediaInfo{graphics::loadImageFile(items[index])});
}

void ImagePickerController::takePicture() {
  if (takingPicture_ || !photoOutput_ || !session_ || !session_->isRunning()) return;
  takingPicture_ = true;
  auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
  photoOutput_->capturePhoto(capture::PhotoSettings::defaults(), std::weak_ptr<capture::PhotoCaptureDelegate>(self));
}

void ImagePickerController::photoOutputDidFinishProcessingPhoto(capture::PhotoOutput&, const capture::CapturePhoto& photo,
                                                                 const std::optional<foundation::PlatformError>& error) {
  takingPicture_ = false;
  if (error) {
    foundation::consoleLine("The camera could not take the picture: " + error->description);
    return;
  }
  const auto& data = photo.fileDataRepresentation();
  report(MediaInfo{data ? graphics::decodeImage(*data) : std::nullopt});
}

void ImagePickerController::cancel() {
  if (auto d = delegate_.lock()) d->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::report(const MediaInfo& info) {
  if (auto d = delegate_.lock()) d->imagePickerControllerDidFinishPicking(*this, info);
}

void ImagePickerController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  const auto& root = view();
  while (!root->subviews().empty()) root->subviews().back()->removeFromSuperview();
  root->layer().removeAllSublayers();
  thumbnails_.clear();
  root->setBackgroundColor(graphics::Color::black());
  if (source_ == SourceType::camera) buildCameraScreen();
  else buildLibraryScreen();
  addCancelButton();
  layOutControls();
}

void ImagePickerController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  layOutControls();
}

void ImagePickerController::layOutControls() {
  const Rect bounds = view()->bounds();
  const double width = bounds.width();
  const double height = bounds.height();
  if (const auto cancel = cancelButton_.lock()) cancel->setFrame({{width - 90, 10}, {80, 40}});
  if (const auto message = noCameraMessage_.lock()) message->setFrame({{20, 200}, {width - 40, 60}});
  if (const auto preview = preview_.lock()) preview->frame = {{0, kBarHeight}, {width, height - 2.5 * kBarHeight}};
  if (const auto shutter = shutter_.lock()) shutter->setFrame({{width / 2 - 35, height - 1.5 * kBarHeight}, {70, 70}});
  const double cell = (width - kGap * (kColumns + 1)) / kColumns;
  for (std::size_t i = 0; i < thumbnails_.size(); ++i) {
    const std::size_t item = i / 2;  // an image view and its button share a cell
    const Rect frame{{kGap + static_cast<double>(item % kColumns) * (cell + kGap),
                      kBarHeight + static_cast<double>(item / kColumns) * (cell + kGap)},
                     {cell, cell}};
    if (const auto view = thumbnails_[i].lock()) view->setFrame(frame);
  }
}

void ImagePickerController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  stopCamera();
}

void ImagePickerController::stopCamera() {
  if (session_) session_->stopRunning();
  session_.reset();
  photoOutput_.reset();
  takingPicture_ = false;
}

void ImagePickerController::addCancelButton() {
  auto cancelButton = ui::View::make<ui::Button>(ui::Button::Type::system);
  cancelButton_ = cancelButton;
  cancelButton->setTitle(std::string("Cancel"));
  cancelButton->setTintColor(graphics::Color::white());
  std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
  cancelButton->addAction(ui::touchUpInside, [weakSelf](ui::Control&) {
    if (auto self = std::static_pointer_cast<ImagePickerController>(weakSelf.lock())) self->cancel();
  });
  view()->addSubview(cancelButton);
}

void ImagePickerController::buildLibraryScreen() {
  const auto& root = view();
  auto title = ui::View::make<ui::Label>(Rect{{10, 10}, {200, 40}});
  title->setText("Photos");
  title->setFont(ui::Font::boldSystemFont(20));
  title->setTextColor(graphics::Color::white());
  root->addSubview(title);
  const auto items = libraryItems();
  std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto thumbnail = ui::View::make<ui::ImageView>();
    thumbnail->setImage(graphics::loadImageFile(items[i]));
    thumbnail->setContentMode(ui::ContentMode::scaleAspectFill);
    thumbnail->setClipsToBounds(true);
    thumbnail->setBackgroundColor(graphics::Color{0.2, 0.2, 0.2, 1});
    auto button = ui::View::make<ui::Button>(ui::Button::Type::custom);
    button->setTag(static_cast<std::int64_t>(i));
    button->addAction(ui::touchUpInside, [weakSelf, i](ui::Control&) {
      if (auto self = std::static_pointer_cast<ImagePickerController>(weakSelf.lock())) self->pickLibraryItem(i);
    });
    root->addSubview(thumbnail);
    root->addSubview(button);
    thumbnails_.push_back(thumbnail);
    thumbnails_.push_back(button);
  }
}

void ImagePickerController::buildCameraScreen() {
  const auto& root = view();
  const auto position = camera_ == CameraDevice::front ? capture::DevicePosition::front : capture::DevicePosition::back;
  auto device = capture::CaptureDevice::defaultDevice(position);
  foundation::PlatformError error;
  auto input = capture::CaptureDeviceInput::make(device, &error);
  if (!input) {
    auto message = ui::View::make<ui::Label>();
    noCameraMessage_ = message;
    message->setText("No camera available");
    message->setTextColor(graphics::Color::white());
    message->setTextAlignment(ui::TextAlignment::center);
    root->addSubview(message);
    return;
  }
  session_ = capture::CaptureSession::make();
  session_->setSessionPreset(capture::SessionPreset::photo);
  session_->addInput(input);
  photoOutput_ = std::make_shared<capture::PhotoOutput>();
  session_->addOutput(photoOutput_);
  auto preview = std::make_shared<capture::VideoPreviewLayer>(session_);
  preview_ = preview;
  root->layer().addSublayer(preview);
  session_->startRunning();
  if (!showsControls_) return;
  auto shutter = ui::View::make<ui::Button>(ui::Button::Type::custom);
  shutter_ = shutter;
  shutter->setBackgroundColor(graphics::Color::white());
  shutter->layer().cornerRadius = 35;
  std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
  shutter->addAction(ui::touchUpInside, [weakSelf](ui::Control&) {
    if (auto self = std::static_pointer_cast<ImagePickerController>(weakSelf.lock())) self->takePicture();
  });
  root->addSubview(shutter);
}

}  // namespace dobrelant::picker
