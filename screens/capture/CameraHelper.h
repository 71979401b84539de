#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Export.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "screens/callbacks/CaptureCallbacks.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::runtime {
class MessageTable;
}

namespace dobrelant::screens {

class CaptureImageController;
struct CaptureSessionState;

// The host's entry to capture. On the main thread, with the host's main loop running:
//
//   auto helper = std::make_shared<CameraHelper>();   // or a plain object: the session does not need it
//   helper->StartCapture(hostController, "", [](const std::vector<std::string>& pages) { ... });
//
// The camera screen (capture mode 1, or any value other than 2 and 3) or the system camera /
// photo library screen (modes 2 and 3) is presented over `sender`. Each page the user accepts is
// saved as a JPEG in Config::CaptureSupport::OutputPath; when the session ends the callback gets the
// saved paths once, in the order they were accepted, and they become the last capture
// (services::lastCapturedImagePaths(), replaced after the callback has returned). Each start
// clears LastError first. When no screen can be shown the callback is never called and LastError
// says why: no sender, a sender that no window shows (or that is being taken away), a broken
// storyboard, a sender that shows another screen of the host's, or one over which a session still
// runs. One session runs at a time, as the page count and its limit are one: a start over a capture
// screen (the window's top screen during a session), or over any sender while another session runs,
// is refused the same way, and the running session goes on untouched. While `sender` still shows
// the screens of a session whose end is under way (from its callback say, while its last message
// shows, or while the host takes them away), the new screen comes up once they have gone; should
// `sender` have left the screen by then, the new session ends at once with an empty list.
//
// A page that cannot be saved is left out of the list and not counted: the user is told on the
// review screen and LastError says why. A host that takes the screens away itself (dismissing
// what it presented, or the screen of its own they were presented over, or replacing the window's
// root) ends the session there, whatever they show: the callback gets the pages saved so far,
// without a page that was still under review, and the camera stops.
//
// The screens hold the session's handlers and its state, so the session goes on even when the
// host drops its CameraHelper. Everything here runs on the main thread.
class DOBRELANT_EXPORT CameraHelper {
 public:
  CameraHelper();
  virtual ~CameraHelper();
  CameraHelper(const CameraHelper&) = delete;
  CameraHelper& operator=(const CameraHelper&) = delete;

  virtual std::string LastError() const;
  virtual void setLastError(std::string_view text);
  // Kept for hosts; the library does not use it.
  virtual std::vector<std::string> ImagePathArray() const;
  virtual void setImagePathArray(std::vector<std::string> paths);
  // The pages saved in the running session.
  virtual std::vector<std::string> Images() const;
  virtual void setImages(std::vector<std::string> paths);
  // Does nothing.
  virtual void CaptureImage();
  // `workingDirectory` is accepted and not used: pages always go to the configured output folder.
  virtual void StartCapture(const std::shared_ptr<ui::ViewController>& sender, std::string_view workingDirectory,
                            StartCaptureCallback callback);

  // The entries by message name: "init" (a new CameraHelper), "LastError", "setLastError:" and
  // "StartCapture:::" (receiver, sender, working directory, block taking the array of paths).
  static const runtime::MessageTable& messages();

  // ---- The handlers StartCapture installs on the screens (library-internal; public for tests) ----

  // Saves an accepted page of the camera screen (ignores the status "Cancelled").
  void storeAcceptedImage(const graphics::Image& page, const std::string& status);
  // The same for the picker screen.
  void storeAcceptedPickerImage(const graphics::Image& page, const std::string& status);
  // The end of the session: the host's callback gets the saved paths, they become the last
  // capture, and the session's list is emptied. An absent callback is skipped.
  void deliverCapturedPaths(const StartCaptureCallback& callback);
  // Takes over the camera screen's LastError once it is on screen.
  void adoptControllerLastError(const CaptureImageController& controller);

 private:
  std::shared_ptr<CaptureSessionState> state_;
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
