#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/capture/CaptureSession.h"
#include "platform/capture/PhotoOutput.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {
class VideoPreviewLayer;
}

namespace dobrelant::picker {

// Sources and camera choices by the platform's numbering.
enum class SourceType { photoLibrary = 0, camera = 1, savedPhotosAlbum = 2 };
enum class CameraDevice { rear = 0, front = 1 };

// What a pick hands over: the original image (as decoded, orientation tag included), when the
// picked item could be read.
struct MediaInfo {
  std::optional<graphics::Image> originalImage;
};

class ImagePickerController;

// Told on the main thread; the picker does not dismiss itself.
class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPicking(ImagePickerController& picker, const MediaInfo& info) = 0;
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

// The system image picker: a photo library (the images of a folder the host names) or a camera
// (a still of the chosen virtual camera). Its screen offers the library's pictures as buttons, or
// the camera's preview with a shutter, and a "Cancel" button; the same choices are operations for
// hosts and tests.
class ImagePickerController : public ui::ViewController, public capture::PhotoCaptureDelegate {
 public:
  ImagePickerController();
  ~ImagePickerController() override;

  static void setPhotoLibraryFolder(std::filesystem::path folder);
  static std::filesystem::path photoLibraryFolder();
  static bool isSourceTypeAvailable(SourceType source);

  SourceType sourceType() const { return source_; }
  void setSourceType(SourceType source) { source_ = source; }
  CameraDevice cameraDevice() const { return camera_; }
  void setCameraDevice(CameraDevice camera) { camera_ = camera; }
  bool showsCameraControls() const { return showsControls_; }
  void setShowsCameraControls(bool shows) { showsControls_ = shows; }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // The library's pictures: JPEG and PNG files of the folder, in name order.
  std::vector<std::filesystem::path> libraryItems() const;
  void pickLibraryItem(std::size_t index);
  // Asks the chosen camera for a still; the pick follows when the photo has arrived.
  void takePicture();
  void cancel();

  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  void photoOutputDidFinishProcessingPhoto(capture::PhotoOutput& output, const capture::CapturePhoto& photo,
                                           const std::optional<foundation::PlatformError>& error) override;

 private:
  void buildLibraryScreen();
  void buildCameraScreen();
  void addCancelButton();
  // Places the controls by the screen's size now: the window may turn, and turn back, at any time.
  void layOutControls();
  void report(const MediaInfo& info);
  void stopCamera();

  SourceType source_ = SourceType::photoLibrary;
  CameraDevice camera_ = CameraDevice::rear;
  bool showsControls_ = true;
  bool allowsEditing_ = false;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  std::shared_ptr<capture::CaptureSession> session_;
  std::shared_ptr<capture::PhotoOutput> photoOutput_;
  bool takingPicture_ = false;
  // The screen's controls, placed by layOutControls.
  std::weak_ptr<ui::Button> cancelButton_;
  std::vector<std::weak_ptr<ui::View>> thumbnails_;  // image view and button of each picture, in turn
  std::weak_ptr<ui::View> noCameraMessage_;
  std::weak_ptr<capture::VideoPreviewLayer> preview_;
  std::weak_ptr<ui::Button> shutter_;
};

}  // namespace dobrelant::picker

DOBRELANT_PUBLIC_END
