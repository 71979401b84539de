#include <string>

#include "examples/demo_host/DemoSteps.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/picker/ImagePickerController.h"

namespace demo {

std::optional<std::string> photoFolderProblem(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const std::string named = "the photo folder " + folder.string();
  std::error_code error;
  const auto status = fs::status(folder, error);
  if (!fs::exists(status)) return named + " does not exist";
  if (!fs::is_directory(status)) return named + " is not a folder";
  // The photos as the library screen lists them, and the ones the user will pick.
  dobrelant::picker::ImagePickerController::setPhotoLibraryFolder(folder);
  const auto photos = dobrelant::picker::ImagePickerController().libraryItems();
  if (photos.size() < static_cast<std::size_t>(kPickedPhotos)) {
    return named + " holds " + std::to_string(photos.size()) + " JPEG or PNG files; the photo-library session picks " +
           std::to_string(kPickedPhotos);
  }
  for (int i = 0; i < kPickedPhotos; ++i) {
    if (!dobrelant::graphics::loadImageFile(photos[i])) {
      return "the photo " + photos[i].string() + " cannot be read as a JPEG or PNG picture";
    }
  }
  return std::nullopt;
}

}  // namespace demo
