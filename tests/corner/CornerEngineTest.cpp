#include "services/corner/CornerInferenceEngine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "services/assets/AssetFormat.h"
#include "services/assets/AssetKey.h"
#include "tests/corner/SyntheticPhoto.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;
using graphics::Point;
using Points = std::vector<Point>;
using testing::Quad;

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordingCallback : public CornerEngineCallback {
 public:
  void onEngineReady(CornerInferenceEngine& engine) override {
    onMainThread = dispatch::isMainThread();
    readyEngine = &engine;
  }
  void onEngineFailed(const foundation::PlatformError& failure) override {
    onMainThread = dispatch::isMainThread();
    error = failure;
  }
  bool answered() const { return readyEngine != nullptr || error.has_value(); }

  CornerInferenceEngine* readyEngine = nullptr;
  std::optional<foundation::PlatformError> error;
  bool onMainThread = false;
};

// Each test gets a bundle of its own, holding whatever corner asset the test puts there.
class CornerEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("DOBRELANT_RESOURCES", bundle.path().c_str(), 1); }
  void TearDown() override { unsetenv("DOBRELANT_RESOURCES"); }

  fs::path assetPath() const { return bundle / CornerInferenceEngine::modelAssetName; }
  void bundleTheShippedModel() { fs::copy_file(DOBRELANT_CORNER_ASSET, assetPath(), fs::copy_options::overwrite_existing); }
  void bundleModel(const std::vector<std::uint8_t>& model) {
    const auto sealed = sealAsset(model, assetKey());
    std::ofstream out(assetPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sealed->data()), static_cast<std::streamsize>(sealed->size()));
  }

  std::shared_ptr<RecordingCallback> load() {
    auto callback = std::make_shared<RecordingCallback>();
    engine.loadModel(callback);
    EXPECT_TRUE(testing::pumpUntil([&] { return callback->answered(); }));
    return callback;
  }

  testing::TempDir bundle;
  CornerInferenceEngine engine;
};

const std::vector<std::uint8_t> notAModel{'t', 'h', 'i', 's', ' ', 'i', 's', ' ', 'n', 'o', ' ', 'm', 'o', 'd', 'e', 'l'};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST_F(CornerEngineTest, LoadsTheShippedModelAndAnswersOnTheMainQueue) {
  bundleTheShippedModel();
  const auto callback = load();
  EXPECT_EQ(callback->readyEngine, &engine);
  EXPECT_TRUE(callback->onMainThread);
  EXPECT_TRUE(engine.hasSession());
  EXPECT_EQ(engine.inputName(), "image");
}

TEST_F(CornerEngineTest, FindsALightPageOnADarkerBackground) {
  bundleTheShippedModel();
  ASSERT_TRUE(load()->readyEngine);
  struct Case {
    const char* name;
    int width, height;
    Quad page;
  } cases[] = {
      {"upright, centred", 800, 600, {{{200, 100}, {600, 100}, {600, 500}, {200, 500}}}},
      {"turned a little", 1000, 750, {{{300, 120}, {760, 190}, {690, 650}, {230, 580}}}},
      {"in perspective", 640, 880, {{{150, 160}, {500, 130}, {560, 760}, {90, 700}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const graphics::Image photo(testing::pagePhoto(c.width, c.height, c.page));
    const auto corners = engine.detectCorners(photo);
    ASSERT_EQ(corners.size(), 4u);
    const double allowed = 0.02 * std::hypot(c.width, c.height);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_LT(distance(corners[i], c.page[i]), allowed) << "corner " << i;
    }
  }
}

TEST_F(CornerEngineTest, CornersAreInTheUprightImagesPoints) {
  bundleTheShippedModel();
  ASSERT_TRUE(load()->readyEngine);
  const Quad page{{{120, 100}, {520, 140}, {500, 420}, {100, 380}}};
  const auto upright = testing::pagePhoto(640, 480, page);
  // Stored sideways with its orientation tag, at scale 2: 320 x 240 points, upright.
  const graphics::Image photo(testing::storedForRightOrientation(*upright), 2.0, graphics::Orientation::right);
  ASSERT_EQ(photo.size(), (graphics::Size{320, 240}));
  const auto corners = engine.detectCorners(photo);
  ASSERT_EQ(corners.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Point expected{page[i].x / 2, page[i].y / 2};
    EXPECT_LT(distance(corners[i], expected), 0.02 * 400) << "corner " << i;
  }
}

TEST_F(CornerEngineTest, WithoutASessionDetectionAnswersTheImageRectangleQuietly) {
  const graphics::Image photo(testing::pagePhoto(300, 200, {{{50, 50}, {250, 50}, {250, 150}, {50, 150}}}));
  const Points rectangle{{0, 0}, {300, 0}, {300, 200}, {0, 200}};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(engine.detectCorners(photo), rectangle);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  // A model the runtime refuses leaves the engine without a session.
  bundleModel(notAModel);
  const auto callback = load();
  ASSERT_TRUE(callback->error);
  EXPECT_EQ(callback->error->domain, "ORTWrapper");
  EXPECT_EQ(callback->error->code, 7);
  EXPECT_TRUE(callback->onMainThread);
  EXPECT_FALSE(engine.hasSession());
  EXPECT_EQ(engine.inputName(), "");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(engine.detectCorners(photo), rectangle);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(CornerEngineTest, AFailedAssetLoadKeepsThePreviousSession) {
  bundleTheShippedModel();
  ASSERT_TRUE(load()->readyEngine);

  struct Case {
    const char* name;
    std::function<void()> breakAsset;
    int code;
  } cases[] = {
      {"missing", [&] { fs::remove(assetPath()); }, 3},
      {"short", [&] { std::ofstream(assetPath(), std::ios::trunc) << "0123456789"; }, 0},
      {"empty", [&] { std::ofstream(assetPath(), std::ios::trunc); }, 0},
      {"corrupt", [&] { std::ofstream(assetPath(), std::ios::trunc) << std::string(4000, 'x'); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakAsset();
    const auto callback = load();
    ASSERT_TRUE(callback->error);
    EXPECT_EQ(callback->error->domain, "AssetsHandler.AssetsHandlerError");
    EXPECT_EQ(callback->error->code, c.code);
    EXPECT_TRUE(engine.hasSession());
    EXPECT_EQ(engine.inputName(), "image");
  }
}

// An asset that is a FIFO would keep the load from ever answering, and one linked to an endless
// device would fill the memory; each is refused as a read error of the platform. The loads run in a
// child that is stopped if it hangs or grows.
TEST_F(CornerEngineTest, AnAssetThatIsNotARegularFileFailsTheLoadWithoutBlockingOrGrowing) {
  constexpr int kReadErrorAnswered = 0, kOtherAnswer = 1;
  const struct {
    const char* name;
    std::function<void()> makeAsset;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(assetPath().c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", assetPath()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(assetPath());
    c.makeAsset();
    const auto outcome = testing::runBoundedChild(
        [&] {
          auto callback = std::make_shared<RecordingCallback>();
          engine.loadModel(callback);
          testing::pumpUntil([&] { return callback->answered(); });
          const bool refused = callback->error && callback->error->domain == "POSIX" && callback->error->code == EINVAL;
          return refused && !engine.hasSession() ? kReadErrorAnswered : kOtherAnswer;
        },
        testing::hangBound(), std::size_t{1} << 30);
    EXPECT_TRUE(outcome.exitedWith(kReadErrorAnswered)) << testing::describe(outcome);
  }
}

TEST_F(CornerEngineTest, AnOutputOfTheWrongSizeGivesTheRectangleAndALine) {
  const std::pair<const char*, const char*> cases[] = {{"wrong_size.onnx", "65535"}, {"empty_output.onnx", "0"}};
  for (const auto& [model, count] : cases) {
    SCOPED_TRACE(model);
    bundleModel(readFile(std::string(DOBRELANT_TEST_MODELS) + "/" + model));
    ASSERT_TRUE(load()->readyEngine);
    const graphics::Image photo(std::make_shared<graphics::Bitmap>(320, 240));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(engine.detectCorners(photo), (Points{{0, 0}, {320, 0}, {320, 240}, {0, 240}}));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unexpected output shape or count: " + std::string(count) + "\n");
  }
}

TEST_F(CornerEngineTest, AnImageWithoutPixelsGivesItsEmptyRectangle) {
  bundleTheShippedModel();
  ASSERT_TRUE(load()->readyEngine);
  EXPECT_EQ(engine.detectCorners(graphics::Image()), Points(4, Point{0, 0}));
  EXPECT_EQ(engine.detectCorners(graphics::Image(std::make_shared<graphics::Bitmap>(0, 10))), Points(4, Point{0, 0}));
}

TEST_F(CornerEngineTest, LoadingWithoutACallbackStillLoads) {
  bundleTheShippedModel();
  engine.loadModel(nullptr);
  dispatch::MainLoop::drain();
  EXPECT_TRUE(engine.hasSession());
}

// Loads replace the session while detections run: each detection keeps the session it started
// with, so none of them crashes or reads a released session (AddressSanitizer watches this).
TEST_F(CornerEngineTest, DetectionsSurviveLoadsThatReplaceTheSession) {
  bundleTheShippedModel();
  const auto shipped = readFile(assetPath());
  ASSERT_TRUE(load()->readyEngine);
  const Quad page{{{60, 40}, {260, 50}, {250, 200}, {50, 190}}};
  const graphics::Image photo(testing::pagePhoto(320, 240, page));

  std::atomic<bool> stop{false};
  std::atomic<int> detections{0}, wellFormed{0};
  std::vector<std::thread> detectors;
  for (int i = 0; i < 3; ++i) {
    detectors.emplace_back([&] {
      while (!stop) {
        const auto corners = engine.detectCorners(photo);
        ++detections;
        if (corners.size() == 4) ++wellFormed;
      }
    });
  }
  for (int round = 0; round < 12; ++round) {
    if (round % 3 == 2) {
      bundleModel(notAModel);
    } else {
      std::ofstream(assetPath(), std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(shipped.data()), static_cast<std::streamsize>(shipped.size()));
    }
    load();
  }
  stop = true;
  for (auto& thread : detectors) thread.join();
  EXPECT_GT(detections, 0);
  EXPECT_EQ(wellFormed, detections);
}

}  // namespace
}  // namespace dobrelant::services
