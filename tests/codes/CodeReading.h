#pragma once
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace dobrelant::testing {

enum class Symbology { qrCode, code128 };

// The text of the one code in the image, read by zxing-cpp's decoder; nullopt when none is found.
std::optional<std::string> readWithZxing(const graphics::Image& image, Symbology symbology);

// The same read by zbar's command-line decoder (`zbarimg`) from a PNG written under `name`;
// nullopt when none is found. Callers check haveProgram("zbarimg") first.
std::optional<std::string> readWithZbar(const graphics::Image& image, const std::string& name);

}  // namespace dobrelant::testing
