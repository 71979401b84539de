#pragma once
// Pictures for the virtual cameras of the capture tests.
#include <memory>
#include <string>

#include "platform/capture/VirtualCamera.h"
#include "platform/graphics/Image.h"

namespace dobrelant::testing {

// A white picture of `size` pixels with a code of `format` ("QRCode", "Code128", "EAN-13",
// "EAN-8") holding `text`, drawn into `where`.
graphics::Image codeScene(const std::string& format, const std::string& text, graphics::Size size,
                          graphics::Rect where);

// A picture whose top half is red and bottom half blue.
graphics::Image redOverBlue(int width, int height);

// A back camera that shows `picture` in every frame.
std::shared_ptr<capture::VirtualCamera> cameraShowing(graphics::Image picture,
                                                      capture::VirtualCamera::Options options = {});

}  // namespace dobrelant::testing
