#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// A resource bundle: a folder of resources read by name. The library's own bundle holds the
// storyboards ("<name>.storyboard.json"), the named images ("images/<name>@2x.png", two pixels per
// point, or "images/<name>.png", one) and other resources by their full file names.
class Bundle {
 public:
  static Bundle library();
  explicit Bundle(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  // The path of a resource by its full name, when the bundle holds it. Names that would leave the
  // bundle (absolute, or with "..") are refused.
  std::optional<std::filesystem::path> pathForResource(std::string_view fullName) const;
  std::optional<graphics::Image> image(std::string_view name) const;

 private:
  std::filesystem::path root_;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
