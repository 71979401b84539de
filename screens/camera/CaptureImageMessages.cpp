// The camera screen's entries by message name.
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/MessageTable.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/polygons/PolygonLiveView.h"

namespace dobrelant::screens {
namespace {

using Self = CaptureImageController;

// "btnCapture" -> "setBtnCapture:", as the object runtime names a property's setter.
std::string setterName(std::string_view property) {
  // Builds the selector from the name as given; for example, "btnCapture" becomes "setbtnCapture:"
  // here, and the next line turns it into "setBtnCapture:".
  std::string name = "set" + std::string(property) + ":";
  // Index 3 is the property's first letter. With an empty property it is the trailing ':', which
  // toupper leaves unchanged, so the index is always in range.
  name[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[3])));
  return name;
}

// Texts are set from a string_view, as on the other classes' entries; other values by value.
template <class Value, class Argument = Value>
void addProperty(runtime::MessageTable& t, std::string_view name, Value Self::*member) {
  // The getter returns the member by value. The setter takes Argument and builds a Value from it
  // before assigning, so a string_view argument becomes a std::string.
  t.add<Value(Self&)>(std::string(name), [member](Self& s) { return s.*member; });
  t.add<void(Self&, Argument)>(setterName(name),
                               [member](Self& s, Argument value) { s.*member = Value(std::move(value)); });
}

// Outlets are read and written through the controller's outlet store, which also keeps the
// screen's typed references.
template <class View>
void addOutlet(runtime::MessageTable& t, const std::string& name) {
  // The getter and setter each capture the outlet name by value, so every registered name reads
  // and writes its own entry in the controller's outlet store.
  t.add<std::shared_ptr<View>(Self&)>(name, [name](Self& s) { return s.outlet<View>(name); });
  t.add<void(Self&, const std::shared_ptr<View>&)>(
      setterName(name), [name](Self& s, const std::shared_ptr<View>& view) { s.setOutlet(name, view); });
}

// Forwards the animated flag unchanged to the given member function, so the four appearance
// messages share one shape.
void addAppearanceHook(runtime::MessageTable& t, const char* name, void (Self::*hook)(bool)) {
  t.add<void(Self&, bool)>(name, [hook](Self& s, bool animated) { (s.*hook)(animated); });
}

// Passes the sending control through to the action. Each action decides for itself whether to act,
// for example when the screen is busy or its session has ended.
void addAction(runtime::MessageTable& t, const char* name, void (Self::*action)(ui::Control&)) {
  t.add<void(Self&, ui::Control&)>(name, [action](Self& s, ui::Control& sender) { (s.*action)(sender); });
}

// The member pointer belongs to PhotoCaptureDelegate and is called on Self, which compiles only
// because the controller derives from that delegate. The two notices differ only in which delegate
// method they name.
void addPhotoNotice(runtime::MessageTable& t, const char* name,
                    void (capture::PhotoCaptureDelegate::*notice)(capture::PhotoOutput&,
                                                                  const capture::PhotoSettings&)) {
  t.add<void(Self&, capture::PhotoOutput&, const capture::PhotoSettings&)>(
      name, [notice](Self& s, capture::PhotoOutput& output, const capture::PhotoSettings& settings) {
        (s.*notice)(output, settings);
      });
}

// Registers every entry under its runtime message name. The table is filled once, when messages()
// is first called, and is only read after that.
runtime::MessageTable makeTable() {
  runtime::MessageTable t;
  // The screen keeps no state from a nib or a coder; both make a fresh screen.
  t.add<std::shared_ptr<Self>(const std::string&, const std::string&)>(
      "initWithNibName:bundle:", [](const std::string&, const std::string&) { return std::make_shared<Self>(); });
  t.add<std::shared_ptr<Self>()>("initWithCoder:", [] { return std::make_shared<Self>(); });

  // LastError's setter takes a string_view, as the texts on the other classes do. The callbacks
  // and the image array are set by value.
  addProperty<std::string, std::string_view>(t, "LastError", &Self::LastError);
  addProperty(t, "addImageCallback", &Self::addImageCallback);
  addProperty(t, "cropImageCallback", &Self::cropImageCallback);
  addProperty(t, "saveImageCallback", &Self::saveImageCallback);
  addProperty(t, "UIImageArray", &Self::UIImageArray);
  t.add<void(Self&, const std::shared_ptr<ui::ViewController>&)>(
      "sender:", [](Self& s, const std::shared_ptr<ui::ViewController>& owner) { s.sender(owner); });

  // Each view name gets a getter under its own name and a setter from setterName, for example
  // "topView" and "setTopView:".
  for (const char* name : {"middleView", "borderView", "RectangleView", "topView", "previewView", "bottomView"}) {
    addOutlet<ui::View>(t, name);
  }
  for (const char* name : {"btnCapture", "btnCancel", "btnToggleFlash"}) addOutlet<ui::Button>(t, name);
  for (const char* name : {"capturedImage", "flashImage", "saveImage"}) addOutlet<ui::ImageView>(t, name);
  addOutlet<ui::Label>(t, "saveLabel");
  addOutlet<PolygonLiveView>(t, "polygonLiveView");

  // The view loads once; asking again finds it loaded, as the hook runs only with the loading.
  t.add<void(Self&)>("viewDidLoad", [](Self& s) { s.loadViewIfNeeded(); });
  t.add<void(Self&)>("viewDidLayoutSubviews", [](Self& s) { s.viewDidLayoutSubviews(); });
  addAppearanceHook(t, "viewWillAppear:", &Self::viewWillAppear);
  addAppearanceHook(t, "viewDidAppear:", &Self::viewDidAppear);
  addAppearanceHook(t, "viewWillDisappear:", &Self::viewWillDisappear);
  addAppearanceHook(t, "viewDidDisappear:", &Self::viewDidDisappear);
  // The orientation mask crosses the table as a 64-bit integer and is cast back from the
  // controller's own type.
  t.add<std::int64_t(Self&)>("supportedInterfaceOrientations",
                             [](Self& s) { return static_cast<std::int64_t>(s.supportedInterfaceOrientations()); });
  t.add<void(Self&, const ui::StoryboardSegue&, ui::View*)>(
      "prepareForSegue:sender:",
      [](Self& s, const ui::StoryboardSegue& segue, ui::View* sender) { s.prepareForSegue(segue, sender); });

  addAction(t, "ActionCapture:", &Self::ActionCapture);
  addAction(t, "ActionSave:", &Self::ActionSave);
  addAction(t, "ActionFlash:", &Self::ActionFlash);
  addAction(t, "presentCamera:", &Self::presentCamera);
  addAction(t, "btnAutoCaptureTap:", &Self::btnAutoCaptureTap);

  // Video frames arrive under the delegate's full message name and go straight to captureOutput.
  // That method may block on the main queue, and it drops frames from a camera the session no
  // longer uses.
  t.add<void(Self&, capture::VideoDataOutput&, const capture::SampleBuffer&, const capture::CaptureConnection&)>(
      "captureOutput:didOutputSampleBuffer:fromConnection:",
      [](Self& s, capture::VideoDataOutput& output, const capture::SampleBuffer& buffer,
         const capture::CaptureConnection& connection) { s.captureOutput(output, buffer, connection); });
  t.add<void(Self&, capture::PhotoOutput&, const capture::CapturePhoto&,
             const std::optional<foundation::PlatformError>&)>(
      "captureOutput:didFinishProcessingPhoto:error:",
      [](Self& s, capture::PhotoOutput& output, const capture::CapturePhoto& photo,
         const std::optional<foundation::PlatformError>& error) {
        s.photoOutputDidFinishProcessingPhoto(output, photo, error);
      });
  addPhotoNotice(t, "captureOutput:willBeginCaptureForResolvedSettings:",
                 &capture::PhotoCaptureDelegate::photoOutputWillBeginCapture);
  addPhotoNotice(t, "captureOutput:willCapturePhotoForResolvedSettings:",
                 &capture::PhotoCaptureDelegate::photoOutputWillCapturePhoto);
  // Lets a caller run guided corner detection on any image. It uses the camera switch count of the
  // moment, so an outline that finishes after a camera switch is discarded.
  t.add<void(Self&, const graphics::Image&, graphics::Size)>(
      "updatePolygonWithImage:frameSize:", [](Self& s, const graphics::Image& image, graphics::Size frameSize) {
        s.updatePolygonWithImage(image, frameSize);
      });
  return t;
}

}  // namespace

const runtime::MessageTable& CaptureImageController::messages() {
  // A function-local static is initialised exactly once, even if the first calls happen at the
  // same time on several threads, and every call returns the same table.
  static const runtime::MessageTable table = makeTable();
  return table;
}

}  // namespace dobrelant::screens
