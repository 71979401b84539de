#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Control.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "screens/polygons/PolygonLiveView.h"
#include "screens/polygons/PolygonViewClasses.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <fstream>

using namespace dobrelant;

namespace {

std::set<std::string> selectorsIn(const ui::View& view) {
  std::set<std::string> found;
  if (auto* control = dynamic_cast<const ui::Control*>(&view)) {
    for (unsigned event : {ui::touchDown, ui::touchUpInside}) {
      for (auto& s : control->selectors(event)) found.insert(s);
    }
  }
  for (const auto& child : view.subviews()) found.merge(selectorsIn(*child));
  return found;
}

// Stands in for a screen class: the storyboard must make the class its scene names.
class ProbeController : public ui::ViewController {
 public:
  explicit ProbeController(std::string name) : name(std::move(name)) {}
  std::string name;
};

struct SceneContract {
  std::string identifier;
  std::string className;
  std::vector<std::string> outlets;
  std::set<std::string> actions;
};

const std::vector<SceneContract> kScenes{
    {"CaptureImage",
     "CaptureImageController",
     {"middleView", "borderView", "btnCapture", "btnCancel", "btnToggleFlash", "polygonLiveView", "RectangleView",
      "topView", "previewView", "bottomView", "capturedImage", "flashImage", "saveImage", "saveLabel"},
     {"ActionCapture:", "ActionSave:", "ActionFlash:", "btnAutoCaptureTap:"}},
    {"SystemCamera", "SystemCameraViewController", {}, {}},
    {"cropVC",
     "CropImageController",
     {"imageView", "orignalImageView", "enhanceImageView", "grayImageView", "xeroxImageView", "filtersView",
      "rotateBarView", "filterBarView", "cropBarView", "btnCrop", "lblCrop", "imgViewCrop", "btnCropBack",
      "btnCompleted", "btnAddMore", "btnRetry"},
     {"btnCropTap:", "btnRotateTap:", "btnFilterTap:", "btnFilterCrossTap:", "btnOrignalFilterTap:", "ActionAdd:",
      "ActionSave:", "ActionRetry:", "backButtonTap:", "ActionEdit:", "ActionResize:"}},
};

class MainActivity : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    screens::registerPolygonViewClasses();
    for (const auto& scene : kScenes) {
      ui::Storyboard::registerControllerClass(scene.className,
                                              [name = scene.className] { return std::make_shared<ProbeController>(name); });
    }
    std::string error;
    storyboard = ui::Storyboard::load("MainActivity", ui::Bundle::library(), &error);
    ASSERT_TRUE(storyboard) << error;
  }
  std::shared_ptr<ui::Storyboard> storyboard;
};

TEST_F(MainActivity, EachSceneMakesItsControllerClassWithEveryOutletAndActionConnected) {
  for (const auto& scene : kScenes) {
    auto controller = std::dynamic_pointer_cast<ProbeController>(storyboard->instantiateViewController(scene.identifier));
    ASSERT_TRUE(controller) << scene.identifier;
    EXPECT_EQ(controller->name, scene.className);
    EXPECT_EQ(controller->storyboard(), storyboard);
    EXPECT_FALSE(controller->isViewLoaded());  // views load on first use, as on the platform
    const auto& root = controller->view();
    for (const auto& name : scene.outlets) EXPECT_TRUE(controller->outlet(name)) << scene.identifier << "." << name;
    EXPECT_EQ(selectorsIn(*root), scene.actions) << scene.identifier;
    auto window = std::make_shared<ui::Window>(graphics::Size{390, 844}, 2.0);
    window->setRootViewController(controller);
    EXPECT_TRUE(ui::writePNG(window->snapshot(), dobrelant::testing::testOutput("scene-" + scene.identifier + ".png")));
  }
}

TEST_F(MainActivity, TheCameraSceneOverlayIsALivePolygonViewAndThreeThumbnailTagsFollowOne) {
  auto camera = storyboard->instantiateViewController("CaptureImage");
  camera->view();
  EXPECT_TRUE(camera->outlet<screens::PolygonLiveView>("polygonLiveView"));
  auto review = storyboard->instantiateViewController("cropVC");
  std::set<std::int64_t> tags;
  std::function<void(const ui::View&)> walk = [&](const ui::View& v) {
    if (auto* c = dynamic_cast<const ui::Control*>(&v); c && !c->selectors(ui::touchUpInside).empty() &&
                                                      c->selectors(ui::touchUpInside)[0] == "btnOrignalFilterTap:") {
      tags.insert(v.tag());
    }
    for (const auto& child : v.subviews()) walk(*child);
  };
  walk(*review->view());
  EXPECT_EQ(tags, (std::set<std::int64_t>{1, 2, 3, 4}));
}

TEST_F(MainActivity, UnknownScenesGiveNothing) {
  EXPECT_EQ(storyboard->instantiateViewController("Nowhere"), nullptr);
  EXPECT_EQ(storyboard->sceneIdentifiers(), (std::vector<std::string>{"CaptureImage", "SystemCamera", "cropVC"}));
}

TEST(LibraryBundle, HoldsEveryNamedIconAtTwoPixelsPerPoint) {
  const auto bundle = ui::Bundle::library();
  for (const char* name : {"FlashOn", "FlashOff", "ToggleCamera", "Cross", "ManualCapture", "Crop", "ReCrop"}) {
    auto image = bundle.image(name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->scale(), 2.0) << name;
    EXPECT_EQ(image->size(), (graphics::Size{32, 32})) << name;
  }
  EXPECT_FALSE(bundle.image("NoSuchIcon"));
}

TEST(Bundles, RefuseNamesThatLeaveTheBundle) {
  dobrelant::testing::TempDir dir;
  std::ofstream(dir / "inside.bin") << "x";
  const ui::Bundle bundle(dir.path());
  EXPECT_TRUE(bundle.pathForResource("inside.bin"));
  EXPECT_FALSE(bundle.pathForResource("../inside.bin"));
  EXPECT_FALSE(bundle.pathForResource((dir / "inside.bin").string()));
  EXPECT_FALSE(bundle.pathForResource(""));
  EXPECT_FALSE(bundle.pathForResource("missing.bin"));
}

TEST(Storyboards, ABrokenOrMissingFileIsAnErrorNotACrash) {
  dobrelant::testing::TempDir dir;
  std::ofstream(dir / "Broken.storyboard.json") << "{\"scenes\": [ {";
  std::ofstream(dir / "Odd.storyboard.json") << R"({"scenes": [{"identifier": "a", "view": {"frame": "wide"}}]})";
  const ui::Bundle bundle(dir.path());
  std::string error;
  EXPECT_FALSE(ui::Storyboard::load("Broken", bundle, &error));
  EXPECT_NE(error.find("Broken.storyboard.json"), std::string::npos) << error;
  EXPECT_FALSE(ui::Storyboard::load("Missing", bundle, &error));
  auto odd = ui::Storyboard::load("Odd", bundle, &error);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->instantiateViewController("a"), nullptr);  // a malformed scene is refused
}

}  // namespace
