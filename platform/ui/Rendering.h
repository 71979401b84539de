#pragma once
#include <filesystem>
#include <optional>

#include "platform/graphics/Image.h"

namespace dobrelant::ui {

class View;

// Renders a view and everything in it, as the screen would show it, into an image of the view's
// bounds size at `scale` pixels per point. Main thread only.
graphics::Image renderView(View& view, double scale = 1.0);

// PNG files for screenshots and the bundle's icons (Cairo's codec; the image is written upright).
bool writePNG(const graphics::Image& image, const std::filesystem::path& path);
std::optional<graphics::Image> readPNG(const std::filesystem::path& path, double scale = 1.0);

}  // namespace dobrelant::ui
