#pragma once
// The callbacks through which the capture screens pass pages and the end of a session to each
// other and to the host. All of them are called on the main thread.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

// The status the review screen sends with every accepted page.
inline constexpr std::string_view kPageStatusSuccess = "Success";
// A status the page handlers ignore: the page is neither saved nor counted.
inline constexpr std::string_view kPageStatusCancelled = "Cancelled";

// A page the user accepted, with its status text.
using AddImageCallback = std::function<void(const graphics::Image& page, const std::string& status)>;
// The end of a capture session (the camera and picker screens call it before they leave).
using SaveImageCallback = std::function<void()>;
// The review screen's user finished the session on this page.
using CompletedCallback = std::function<void()>;
// The review screen is done with its page; the presenter should capture the next one.
using StartAgainCallback = std::function<void()>;
// The host's callback: the saved page files of the session, in the order they were accepted, each
// the output folder (Config::CaptureSupport::OutputPath, relative when it was set relative) joined
// with the file's name.
using StartCaptureCallback = std::function<void(const std::vector<std::string>& paths)>;

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
