#include "platform/ui/Bundle.h"

#include <string>

#include "platform/foundation/Folders.h"
#include "platform/graphics/ImageCodec.h"

namespace dobrelant::ui {

Bundle Bundle::library() { return Bundle(foundation::resourceBundleDirectory()); }

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view fullName) const {
  const std::filesystem::path relative{std::string(fullName)};
  if (fullName.empty() || relative.is_absolute()) return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  std::error_code error;
  auto path = root_ / relative;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

std::optional<graphics::Image> Bundle::image(std::string_view name) const {
  const std::string base = "images/" + std::string(name);
  if (auto path = pathForResource(base + "@2x.png")) return graphics::loadImageFile(*path, 2.0);
  if (auto path = pathForResource(base + ".png")) return graphics::loadImageFile(*path, 1.0);
  return std::nullopt;
}

}  // namespace dobrelant::ui
