#pragma once
#include <filesystem>

#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

class View;

// Renders a view and everything in it, as the screen would show it, into an image of the view's
// bounds size at `scale` pixels per point. Main thread only.
graphics::Image renderView(View& view, double scale = 1.0);

// Saves a screenshot as a PNG file, upright; false when it cannot be written.
bool writePNG(const graphics::Image& image, const std::filesystem::path& path);

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
