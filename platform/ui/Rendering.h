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

// Saves a screenshot as a PNG file, upright, written whole: a new file takes the place of the old
// one only when complete, so a failed write (a full disk) leaves the old file as it was. Only a
// regular file is written: a FIFO or a device at the path (or a link to one) is refused at once.
// False when it cannot be written.
bool writePNG(const graphics::Image& image, const std::filesystem::path& path);

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
