#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>

#include "platform/dispatch/MainLoop.h"
#include "services/corner/CornerInferenceEngine.h"
#include "services/inference/ORTWrapper.h"
#include "tests/support/HangBound.h"

namespace dobrelant::services {
namespace {

// A machine without ONNX Runtime: the library still loads, and the corner engine reports a clean
// failure. The runtime is looked for once per process, so this file is a test program of its own.
class MissingRuntime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("DOBRELANT_ONNXRUNTIME", "/nonexistent/libonnxruntime.so.1", 1); }
};

class RecordingCallback : public CornerEngineCallback {
 public:
  void onEngineReady(CornerInferenceEngine&) override { ready = true; }
  void onEngineFailed(const foundation::PlatformError& failure) override { error = failure; }
  bool ready = false;
  std::optional<foundation::PlatformError> error;
};

TEST_F(MissingRuntime, WrappersAndTensorsAreNotMadeAndTheEngineReportsIt) {
  foundation::PlatformError error;
  EXPECT_EQ(ORTWrapper::initWithModelData(std::vector<std::uint8_t>{1, 2, 3}, &error), nullptr);
  EXPECT_EQ(error.domain, "ORTWrapper");
  EXPECT_EQ(error.code, ORTWrapper::runtimeUnavailableCode);
  EXPECT_NE(error.description.find("ONNX Runtime is not available"), std::string::npos);

  constexpr std::array<std::int64_t, 1> shape{1};
  EXPECT_FALSE(ORTValue::initWithTensorData(std::vector<std::uint8_t>(4), 1, shape));

  CornerInferenceEngine engine;
  auto callback = std::make_shared<RecordingCallback>();
  engine.loadModel(callback);
  ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return callback->ready || callback->error.has_value(); }));
  EXPECT_FALSE(callback->ready);
  EXPECT_EQ(callback->error->code, ORTWrapper::runtimeUnavailableCode);
  EXPECT_FALSE(engine.hasSession());
}

}  // namespace
}  // namespace dobrelant::services
