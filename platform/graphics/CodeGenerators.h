#pragma once
#include <optional>
#include <string_view>

#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// The image-filter service's code generators. Their images have one pixel per module, black on
// white, opaque, scale 1.

// A QR code of the text's UTF-8 bytes (marked as UTF-8) at error-correction level L, with the
// standard quiet zone of four modules. nullopt for text that is not valid UTF-8 or does not fit
// (never more than 7089 bytes, the digits the largest symbol holds).
std::optional<Image> qrCodeImage(std::string_view utf8Text);

// A Code 128 bar code `quietSpace` modules clear of every edge, its bars 32 pixels high. nullopt
// when the text is empty, longer than 80 characters or holds bytes outside the 7-bit range that
// Code 128 carries.
std::optional<Image> code128Image(std::string_view text, int quietSpace);

// Every pixel repeated `factor` times in both directions, so module edges stay sharp.
Image magnified(const Image& image, int factor);

// The text in the system font at `pointSize` (points are pixels at scale 1), black on a clear
// background, on an image exactly as large as the text's logical extent. An empty image for
// empty text. Invalid UTF-8 sequences are drawn as replacement characters.
Image captionImage(std::string_view utf8Text, double pointSize);

}  // namespace dobrelant::graphics
