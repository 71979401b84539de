#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Folders.h"
#include "platform/graphics/ImageCodec.h"
#include "services/assets/AssetFormat.h"
#include "services/assets/AssetKey.h"
#include "services/faces/HumanFaceHelper.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/tflite/ModelBuilder.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dispatch = dobrelant::dispatch;
namespace graphics = dobrelant::graphics;
namespace services = dobrelant::services;
using dobrelant::testing::ScopedEnvironment;
using dobrelant::testing::TempDir;
using dobrelant::services::FaceHelperException;
using dobrelant::services::HumanFaceHelper;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const fs::path kDlibFaces = "/usr/share/doc/libdlib19.1/examples/faces";
constexpr const char* kEmbeddingAsset = "Norvelta_MTH_w600k_mbf_float16.norvelta";
constexpr const char* kGenderAsset = "Norvelta_GEN_NONQ.norvelta";
constexpr const char* kDetectorFolder = "face_detector";

struct InitRecorder : services::InitializationCallback {
  int successes = 0;
  std::vector<FaceHelperException> failures;
  bool onMainThread = true;
  void onInitializationSuccess() override {
    onMainThread = onMainThread && dispatch::isMainThread();
    ++successes;
  }
  void onInitializationFailure(const FaceHelperException& error) override {
    onMainThread = onMainThread && dispatch::isMainThread();
    failures.push_back(error);
  }
};

struct ResponseRecorder : services::ResponseCallback {
  std::vector<std::pair<bool, json>> answers;
  bool onMainThread = true;
  void onCompleted(const std::string& response) override { record(true, response); }
  void onFailed(const std::string& error) override { record(false, error); }
  void record(bool completed, const std::string& text) {
    onMainThread = onMainThread && dispatch::isMainThread();
    answers.emplace_back(completed, json::parse(text));
  }
  // Waits on the main queue for the next answer.
  std::pair<bool, json> next() {
    const std::size_t wanted = answers.size() + 1;
    EXPECT_TRUE(dobrelant::testing::pumpUntil([&] { return answers.size() >= wanted; }));
    return answers.size() >= wanted ? answers[wanted - 1] : std::pair<bool, json>{false, json()};
  }
};

// The photo's pixels turned a quarter counter-clockwise, as a camera held sideways stores them.
graphics::Image storedTurnedLeft(const graphics::Image& photo) {
  const graphics::Bitmap& source = *photo.bitmap();
  auto turned = std::make_shared<graphics::Bitmap>(source.height, source.width);
  for (int y = 0; y < turned->height; ++y) {
    for (int x = 0; x < turned->width; ++x) {
      std::memcpy(turned->row(y) + x * 4, source.row(x) + (source.width - 1 - y) * 4, 4);
    }
  }
  return graphics::Image(std::move(turned));
}

fs::path builtBundle() { return dobrelant::testing::buildDir() / "resources"; }

bool haveModels() {
  return fs::exists(builtBundle() / kEmbeddingAsset) && fs::exists(builtBundle() / kGenderAsset) &&
         fs::exists(builtBundle() / kDetectorFolder / "onet.tflite");
}

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  if (fs::exists(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
  }
  return found;
}

std::vector<std::uint8_t> sealed(const std::vector<std::byte>& model) {
  const auto bytes = std::as_bytes(std::span(model));
  auto file = services::sealAsset({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                  services::assetKey());
  EXPECT_TRUE(file);
  return file.value_or(std::vector<std::uint8_t>{});
}

namespace fb = dobrelant::tflite::fb;

// A model that runs but takes the face in planes (channels first), as many converted models do.
std::vector<std::uint8_t> channelsFirstModel() {
  dobrelant::tflite::testing::ModelBuilder b;
  const int x = b.tensor({1, 3, 112, 112}), y = b.tensor({1, 3, 112, 112});
  b.op(fb::BuiltinOperator_ABS, {x}, {y});
  return sealed(b.finish({x}, {y}));
}

// A model that takes the gender model's face but answers one value instead of two.
std::vector<std::uint8_t> oneValueModel() {
  dobrelant::tflite::testing::ModelBuilder b;
  const int x = b.tensor({1, 128, 128, 3}), y = b.tensor({1});
  const int axes = b.constantInts({3}, {1, 2, 3});
  b.op(fb::BuiltinOperator_MEAN, {x, axes}, {y}, fb::BuiltinOptions_ReducerOptions,
       fb::CreateReducerOptions(b.fbb(), false).Union());
  return sealed(b.finish({x}, {y}));
}

// An output of a stage network below that has the input's shape rather than a map of values.
constexpr int kInputShaped = 0;

// A stage network of the detector's cascade on side x side images, judging one place per side x
// side window (the proposal stage's cells are 12 x 12, the later stages judge one box): an output
// per entry of `outputs`, each a [1, 1, 1, n] map of n values (every place scored a face), or one
// of the input's shape. A network with its outputs in another order or shape runs as well as a
// sound one.
std::vector<std::uint8_t> stageNetwork(int side, const std::vector<int>& outputs) {
  dobrelant::tflite::testing::ModelBuilder b;
  const int image = b.tensor({1, side, side, 3});
  auto output = [&](int values) {
    if (values == kInputShaped) {
      const int copy = b.tensor({1, side, side, 3});
      b.op(fb::BuiltinOperator_ABS, {image}, {copy});
      return copy;
    }
    const int weights = b.constant({values, side, side, 3}, std::vector<float>(values * side * side * 3, 0.0f));
    const int biases = b.constant({values}, std::vector<float>(values, 1.0f));
    const int map = b.tensor({1, 1, 1, values});
    const auto options =
        fb::CreateConv2DOptions(b.fbb(), fb::Padding_VALID, 2, 2, fb::ActivationFunctionType_NONE).Union();
    b.op(fb::BuiltinOperator_CONV_2D, {image, weights, biases}, {map}, fb::BuiltinOptions_Conv2DOptions, options);
    return map;
  };
  std::vector<int> tensors;
  for (int values : outputs) tensors.push_back(output(values));
  const auto model = b.finish({image}, tensors);
  const auto bytes = std::as_bytes(std::span(model));
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()),
          reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size()};
}

void writeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

class HumanFaceHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveModels()) GTEST_SKIP() << "face model assets are not built (scripts/setup.sh)";
  }
  TempDir caches_;
  ScopedEnvironment cachesEnvironment_{"DOBRELANT_CACHES_DIR", caches_.path()};
};

// A bundle holding copies of the built assets and face detector networks, with `broken` replaced by
// these bytes (or left out).
class BrokenBundle {
 public:
  explicit BrokenBundle(const std::string& broken, std::optional<std::vector<std::uint8_t>> bytes = std::nullopt) {
    for (const char* asset : {kEmbeddingAsset, kGenderAsset}) fs::copy_file(builtBundle() / asset, folder_ / asset);
    fs::copy(builtBundle() / kDetectorFolder, folder_ / kDetectorFolder, fs::copy_options::recursive);
    fs::remove(folder_ / broken);
    if (bytes) writeFile(folder_ / broken, *bytes);
  }
  const fs::path& path() const { return folder_.path(); }

 private:
  TempDir folder_;
};

// Files in the bundle that a reader must never wait on or read without end.
enum class Special { fifo, linkToEndlessDevice };

void makeSpecial(const fs::path& file, Special kind) {
  if (kind == Special::fifo) {
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  } else {
    fs::create_symlink("/dev/zero", file);
  }
}

const char* nameOf(Special kind) { return kind == Special::fifo ? "a FIFO" : "a link to /dev/zero"; }

constexpr int kRefusedAsExpected = 0, kStarted = 1, kRefusedOtherwise = 2;

// Starts the face service in a child that is stopped if it hangs or grows past `memory`; the
// child's status tells whether the start was refused as `expected` says.
dobrelant::testing::ChildOutcome startInABoundedChild(const std::function<bool(const FaceHelperException&)>& expected,
                                                      std::size_t memory) {
  return dobrelant::testing::runBoundedChild(
      [&] {
        try {
          HumanFaceHelper helper("", nullptr);
          return kStarted;
        } catch (const FaceHelperException& error) {
          return expected(error) ? kRefusedAsExpected : kRefusedOtherwise;
        }
      },
      dobrelant::testing::hangBound(), memory);
}

}  // namespace

TEST_F(HumanFaceHelperTest, ConstructionReportsSuccessOnTheMainQueueAndWritesNoCacheFile) {
  auto callback = std::make_shared<InitRecorder>();
  HumanFaceHelper helper("/no/such/bundle", callback);
  EXPECT_EQ(callback->successes, 0);  // the constructor returns first
  dispatch::MainLoop::drain();
  EXPECT_EQ(callback->successes, 1);
  EXPECT_TRUE(callback->onMainThread);
  EXPECT_TRUE(callback->failures.empty());
  EXPECT_TRUE(filesIn(caches_.path()).empty());
}

TEST_F(HumanFaceHelperTest, EachInstanceIssuesIdentifiersFromOne) {
  HumanFaceHelper first("", nullptr);
  EXPECT_EQ(first.nextDocumentId(), 1);
  EXPECT_EQ(first.nextDocumentId(), 2);
  HumanFaceHelper second("", nullptr);
  EXPECT_EQ(second.nextDocumentId(), 1);

  std::vector<std::int64_t> issued(64);
  auto queue = dispatch::Queue::makeConcurrent("ids");
  for (auto& id : issued) queue->async([&] { id = first.nextDocumentId(); });
  queue->syncBarrier([] {});
  std::sort(issued.begin(), issued.end());
  for (std::size_t i = 0; i < issued.size(); ++i) EXPECT_EQ(issued[i], static_cast<std::int64_t>(i) + 3);
}

TEST_F(HumanFaceHelperTest, ModelFailuresRaiseTheirCodeAndNotifyLater) {
  struct Case {
    const char* broken;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::int64_t code;
    std::string description;
  };
  const std::vector<std::uint8_t> garbage(64, 0x5a);
  const auto sealedGarbage = services::sealAsset(garbage, services::assetKey());
  ASSERT_TRUE(sealedGarbage);
  const Case cases[] = {
      {kGenderAsset, std::nullopt, -200, "Failed to load Norvelta_GEN_NONQ file"},
      {kEmbeddingAsset, garbage, -200, "Failed to load Norvelta_MTH_w600k_mbf_float16 file"},
      {kEmbeddingAsset, *sealedGarbage, -201, "Error initializing Norvelta_MTH_w600k_mbf_float16 interpreter: "},
      {kGenderAsset, *sealedGarbage, -201, "Error initializing Norvelta_GEN_NONQ interpreter: "},
      {kEmbeddingAsset, channelsFirstModel(), -201,
       "Error initializing Norvelta_MTH_w600k_mbf_float16 interpreter: input 0 takes [1, 3, 112, 112]"},
      {kEmbeddingAsset, oneValueModel(), -201,
       "Error initializing Norvelta_MTH_w600k_mbf_float16 interpreter: input 0 takes [1, 128, 128, 3]"},
      {kGenderAsset, oneValueModel(), -201,
       "Error initializing Norvelta_GEN_NONQ interpreter: output 0 holds 1 values, fewer than 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    BrokenBundle bundle(c.broken, c.bytes);
    ScopedEnvironment resources("DOBRELANT_RESOURCES", bundle.path());
    auto callback = std::make_shared<InitRecorder>();
    try {
      HumanFaceHelper helper("", callback);
      ADD_FAILURE() << "constructed";
    } catch (const FaceHelperException& error) {
      EXPECT_EQ(error.code, c.code);
      EXPECT_EQ(error.Description.substr(0, c.description.size()), c.description);
      if (c.description.ends_with(": ")) {
        EXPECT_GT(error.Description.size(), c.description.size());  // the runner's reason
      }
    }
    EXPECT_TRUE(callback->failures.empty());
    dispatch::MainLoop::drain();
    ASSERT_EQ(callback->failures.size(), 1u);
    EXPECT_EQ(callback->failures[0].code, c.code);
    EXPECT_EQ(callback->successes, 0);
    // A decrypted model never stays behind in the caches folder.
    EXPECT_TRUE(filesIn(caches_.path()).empty());
  }
}

// A detector network that is missing, not a network, not a regular file, or a network of another
// stage fails the start, as the two models do, rather than every detection after it.
TEST_F(HumanFaceHelperTest, DetectorNetworkFailuresRaiseAtStartAndNotifyLater) {
  const std::string prefix = "Error initializing face detector: Face detector model ";
  const fs::path built = builtBundle() / kDetectorFolder;
  std::ifstream outputStage(built / "onet.tflite", std::ios::binary);
  const std::vector<std::uint8_t> onet((std::istreambuf_iterator<char>(outputStage)), std::istreambuf_iterator<char>());
  struct Case {
    const char* network;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<Special> special;
    std::string reason;
  };
  const Case cases[] = {
      {"pnet.tflite", std::nullopt, std::nullopt, "No such file or directory"},
      {"rnet.tflite", std::vector<std::uint8_t>(64, 0x5a), std::nullopt, ""},
      {"onet.tflite", std::nullopt, Special::fifo, "Not a regular file"},
      {"pnet.tflite", std::nullopt, Special::linkToEndlessDevice, "Not a regular file"},
      {"rnet.tflite", onet, std::nullopt, "input 0 takes [1, 48, 48, 3], not a float image of three channels"},
      {"pnet.tflite", stageNetwork(12, {4, 2}), std::nullopt,
       "outputs 0 and 1 are [1, 1, 1, 4] and [1, 1, 1, 2], not a map of score pairs and one of four regressions"},
      {"rnet.tflite", stageNetwork(24, {kInputShaped, kInputShaped}), std::nullopt,
       "outputs 0 and 1 are [1, 24, 24, 3] and [1, 24, 24, 3], not a score pair and four regressions of one box"},
      {"rnet.tflite", stageNetwork(24, {4, 2}), std::nullopt,
       "outputs 0 and 1 are [1, 1, 1, 4] and [1, 1, 1, 2], not a score pair and four regressions of one box"},
      {"onet.tflite", stageNetwork(48, {kInputShaped, kInputShaped, kInputShaped}), std::nullopt,
       "outputs 0, 1 and 2 are [1, 48, 48, 3], [1, 48, 48, 3] and [1, 48, 48, 3], not a score pair, four "
       "regressions and ten landmark values of one box"},
      {"onet.tflite", stageNetwork(48, {2, 10, 4}), std::nullopt,
       "outputs 0, 1 and 2 are [1, 1, 1, 2], [1, 1, 1, 10] and [1, 1, 1, 4], not a score pair, four regressions "
       "and ten landmark values of one box"},
      {"onet.tflite", stageNetwork(48, {2, 4, 4}), std::nullopt, "and [1, 1, 1, 4], not a score pair"},
  };
  for (const Case& c : cases) {
    const std::string network = std::string(kDetectorFolder) + "/" + c.network;
    SCOPED_TRACE(network + (c.special ? std::string(" as ") + nameOf(*c.special) : std::string()));
    BrokenBundle bundle(network, c.bytes);
    if (c.special) makeSpecial(bundle.path() / network, *c.special);
    ScopedEnvironment resources("DOBRELANT_RESOURCES", bundle.path());
    auto callback = std::make_shared<InitRecorder>();
    try {
      HumanFaceHelper helper("", callback);
      ADD_FAILURE() << "constructed";
    } catch (const FaceHelperException& error) {
      EXPECT_EQ(error.code, FaceHelperException::INITIALIZATION_ERROR);
      const std::string expected = prefix + c.network + " cannot be loaded: ";
      EXPECT_EQ(error.Description.substr(0, expected.size()), expected) << error.Description;
      EXPECT_NE(error.Description.find(c.reason, expected.size()), std::string::npos) << error.Description;
    }
    dispatch::MainLoop::drain();
    ASSERT_EQ(callback->failures.size(), 1u);
    EXPECT_EQ(callback->failures[0].code, FaceHelperException::INITIALIZATION_ERROR);
    EXPECT_EQ(callback->successes, 0);
  }
}

// A model asset that is a FIFO would block the start for ever, and one that links to an endless
// device would fill the memory; each fails the start with its model's load error instead. The
// starts run in a child that is stopped if it hangs or grows.
TEST_F(HumanFaceHelperTest, ModelAssetsThatAreNotRegularFilesFailTheStartWithoutBlockingOrGrowing) {
  struct Case {
    const char* asset;
    const char* description;
  };
  const Case cases[] = {{kEmbeddingAsset, "Failed to load Norvelta_MTH_w600k_mbf_float16 file"},
                        {kGenderAsset, "Failed to load Norvelta_GEN_NONQ file"}};
  for (const Case& c : cases) {
    for (Special kind : {Special::fifo, Special::linkToEndlessDevice}) {
      SCOPED_TRACE(std::string(c.asset) + " as " + nameOf(kind));
      BrokenBundle bundle(c.asset);
      makeSpecial(bundle.path() / c.asset, kind);
      ScopedEnvironment resources("DOBRELANT_RESOURCES", bundle.path());
      const auto outcome = startInABoundedChild(
          [&](const FaceHelperException& error) {
            return error.code == FaceHelperException::MODEL_FILE_ERROR && error.Description == c.description;
          },
          std::size_t{2} << 30);
      EXPECT_TRUE(outcome.exitedWith(kRefusedAsExpected)) << dobrelant::testing::describe(outcome);
    }
  }
}

// The check of every stage's outputs accepts a sound network other than the shipped one, and the
// cascade runs on what it judges.
TEST_F(HumanFaceHelperTest, StageNetworksWithTheirOutputsInOrderStartAndDetect) {
  struct Case {
    const char* network;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {{"pnet.tflite", stageNetwork(12, {2, 4})},
                        {"rnet.tflite", stageNetwork(24, {2, 4})},
                        {"onet.tflite", stageNetwork(48, {2, 4, 10})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    BrokenBundle bundle(std::string(kDetectorFolder) + "/" + c.network, c.bytes);
    ScopedEnvironment resources("DOBRELANT_RESOURCES", bundle.path());
    HumanFaceHelper helper("", nullptr);
    auto callback = std::make_shared<ResponseRecorder>();
    helper.DetectHumanFaces(graphics::Image(std::make_shared<graphics::Bitmap>(64, 48)), callback);
    const auto [completed, answer] = callback->next();
    EXPECT_EQ(answer["STATUS"], completed) << answer.dump();
  }
}

// A detector network file far larger than any network (a sparse file of 1.5 GiB) is refused by its
// size, before a byte of it is read; the start runs in a child that is stopped if it grows.
TEST_F(HumanFaceHelperTest, ADetectorNetworkFileFarTooLargeIsRefusedUnread) {
  const std::string network = std::string(kDetectorFolder) + "/pnet.tflite";
  BrokenBundle bundle(network, std::vector<std::uint8_t>{});
  fs::resize_file(bundle.path() / network, std::uintmax_t{3} << 29);
  ScopedEnvironment resources("DOBRELANT_RESOURCES", bundle.path());
  const auto outcome = startInABoundedChild(
      [&](const FaceHelperException& error) {
        return error.Description.ends_with("pnet.tflite cannot be loaded: cannot read model file '" +
                                           (bundle.path() / network).string() + "': File too large");
      },
      std::size_t{512} << 20);
  EXPECT_TRUE(outcome.exitedWith(kRefusedAsExpected)) << dobrelant::testing::describe(outcome);
}

TEST_F(HumanFaceHelperTest, SelectorConstructionFillsTheErrorAndNotifiesNobody) {
  BrokenBundle bundle(kEmbeddingAsset, std::nullopt);
  ScopedEnvironment resources("DOBRELANT_RESOURCES", bundle.path());
  std::optional<FaceHelperException> error;
  EXPECT_EQ(HumanFaceHelper::initWithMainBundle("", nullptr, &error), nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetDesription(), "Dobrelant - -200 - Failed to load Norvelta_MTH_w600k_mbf_float16 file");
  EXPECT_EQ(dispatch::MainLoop::drain(), 0);
}

TEST_F(HumanFaceHelperTest, DetectsDescribesAndMatchesARealFace) {
  const auto photo = graphics::loadImageFile(kDlibFaces / "Tom_Cruise_avp_2014_4.jpg");
  if (!photo) GTEST_SKIP() << "dlib's example photos are not installed";
  HumanFaceHelper helper("", nullptr);
  auto callback = std::make_shared<ResponseRecorder>();
  helper.DetectHumanFaces(*photo, callback);
  auto [completed, answer] = callback->next();
  ASSERT_TRUE(completed) << answer.dump();
  EXPECT_EQ(answer["IDENTIFIER"], 1);
  ASSERT_EQ(answer["DATA"].size(), 1u) << answer.dump();
  const json face = answer["DATA"][0];
  EXPECT_EQ(face["GENDER"], "Male");
  EXPECT_LT(face["LEFT"].get<int>(), face["RIGHT"].get<int>());
  EXPECT_LT(face["TOP"].get<int>(), face["BOTTOM"].get<int>());

  // The photo stored a quarter turn back and tagged to be shown turned right: upright it is the same
  // picture, and the frame comes back in the stored grid.
  const graphics::Image stored = storedTurnedLeft(*photo);
  helper.DetectHumanFaces(42, stored.withOrientation(graphics::Orientation::right), callback);
  auto [turnedCompleted, turned] = callback->next();
  ASSERT_TRUE(turnedCompleted) << turned.dump();
  EXPECT_EQ(turned["IDENTIFIER"], 42);
  ASSERT_EQ(turned["DATA"].size(), 1u);
  const int uprightWidth = photo->pixelWidth();
  EXPECT_NEAR(turned["DATA"][0]["LEFT"].get<int>(), face["TOP"].get<int>(), 2);
  EXPECT_NEAR(turned["DATA"][0]["TOP"].get<int>(), uprightWidth - face["RIGHT"].get<int>(), 2);
  EXPECT_NEAR(turned["DATA"][0]["RIGHT"].get<int>(), face["BOTTOM"].get<int>(), 2);

  helper.MatchHumanFaces(1, 0, 42, 0, callback);
  auto [matched, match] = callback->next();
  EXPECT_TRUE(matched);
  EXPECT_EQ(match["STATUS"], true);
  EXPECT_GE(match["ACCURACY"].get<int>(), 98) << match.dump();
  EXPECT_EQ(helper.nextDocumentId(), 2);  // the explicit identifier left the counter alone
  EXPECT_TRUE(callback->onMainThread);
}

// The women of one of dlib's photos and the men of another, as the service crops them: a gender model
// that answers one way whatever the face (a neutral one, or one fed the wrong value range) fails here.
TEST_F(HumanFaceHelperTest, TellsWomenFromMen) {
  struct Case {
    const char* photo;
    const char* gender;
    std::size_t faces;
    std::size_t atLeast;
  } cases[] = {{"2008_007676.jpg", "Female", 7, 5}, {"bald_guys.jpg", "Male", 24, 22}};
  HumanFaceHelper helper("", nullptr);
  auto callback = std::make_shared<ResponseRecorder>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const auto photo = graphics::loadImageFile(kDlibFaces / c.photo);
    if (!photo) GTEST_SKIP() << "dlib's example photos are not installed";
    helper.DetectHumanFaces(*photo, callback);
    auto [completed, answer] = callback->next();
    ASSERT_TRUE(completed) << answer.dump();
    EXPECT_EQ(answer["DATA"].size(), c.faces);
    std::size_t matching = 0;
    for (const auto& face : answer["DATA"]) matching += face["GENDER"] == c.gender;
    EXPECT_GE(matching, c.atLeast) << answer.dump();
  }
}

TEST_F(HumanFaceHelperTest, BadImagesAndIdentifiersAnswerWithoutCrashing) {
  HumanFaceHelper helper("", nullptr);
  auto callback = std::make_shared<ResponseRecorder>();

  helper.DetectHumanFaces(graphics::Image(), callback);
  auto [emptyCompleted, empty] = callback->next();
  EXPECT_FALSE(emptyCompleted);
  EXPECT_EQ(empty["STATUS"], false);
  EXPECT_FALSE(empty["DESCRIPTION"].get<std::string>().empty());

  auto tiny = std::make_shared<graphics::Bitmap>(5, 4);
  helper.DetectHumanFaces(graphics::Image(tiny), callback);
  EXPECT_EQ(callback->next().second, json({{"STATUS", false}, {"DESCRIPTION", "No faces detected"}}));

  auto grey = std::make_shared<graphics::Bitmap>(640, 480);
  std::fill(grey->pixels.begin(), grey->pixels.end(), 128);
  helper.DetectHumanFaces(graphics::Image(grey), 90, callback);
  EXPECT_EQ(callback->next().second, json({{"STATUS", false}, {"DESCRIPTION", "No faces detected"}}));

  helper.MatchHumanFaces(987654, 0, 987655, 0, callback);
  auto [unknownCompleted, unknown] = callback->next();
  EXPECT_FALSE(unknownCompleted);
  EXPECT_EQ(unknown, json({{"STATUS", false}, {"DESCRIPTION", "No face data stored for document ID 987654"}}));
  EXPECT_TRUE(callback->onMainThread);
}
