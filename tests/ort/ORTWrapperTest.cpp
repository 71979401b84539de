#include "services/inference/ORTWrapper.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace dobrelant::services {
namespace {

std::vector<std::uint8_t> readModel(const std::string& name) {
  std::ifstream in(std::string(DOBRELANT_TEST_MODELS) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> floatBytes(std::span<const float> values) {
  std::vector<std::uint8_t> bytes(values.size_bytes());
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

ORTValue floatTensor(std::span<const float> values, std::span<const std::int64_t> shape) {
  auto value = ORTValue::initWithTensorData(floatBytes(values), 1, shape);
  EXPECT_TRUE(value);
  return std::move(*value);
}

constexpr std::array<float, 6> sixValues{1.5f, -2.0f, 3.25f, 0.0f, 1e-3f, 42.0f};
constexpr std::array<std::int64_t, 2> twoByThree{2, 3};

TEST(ORTWrapper, ModelBytesThatAreNoModelGiveTheRuntimesError) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"garbage", std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'o', 'n', 'n', 'x', 0xff, 0x13}},
      {"half a model", [] {
         auto model = readModel("identity.onnx");
         model.resize(model.size() / 2);
         return model;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::PlatformError error;
    EXPECT_EQ(ORTWrapper::initWithModelData(c.bytes, &error), nullptr);
    EXPECT_EQ(error.domain, "ORTWrapper");
    EXPECT_EQ(error.code, 7);  // the runtime's INVALID_PROTOBUF
    EXPECT_FALSE(error.description.empty());
  }
  // Without an error out-parameter the failure is only the missing wrapper.
  EXPECT_EQ(ORTWrapper::initWithModelData(cases[0].bytes), nullptr);
}

TEST(ORTWrapper, NoModelAtAPathGivesTheRuntimesError) {
  foundation::PlatformError error;
  EXPECT_EQ(ORTWrapper::initWithModelPath("/nonexistent/model.onnx", &error), nullptr);
  EXPECT_EQ(error.domain, "ORTWrapper");
  EXPECT_EQ(error.code, 3);  // NO_SUCHFILE
}

// Cut at its NUL the path names a good model; the runtime must not be handed that one.
TEST(ORTWrapper, APathHoldingANulByteMakesNoSession) {
  foundation::PlatformError error;
  const std::string path = std::string(DOBRELANT_TEST_MODELS) + "/identity.onnx" + std::string("\0.txt", 5);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ORTWrapper::initWithModelPath(path, &error), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to create ONNX Runtime session\n");
  EXPECT_EQ(error.domain, "ORTWrapper");
  EXPECT_EQ(error.code, ORTWrapper::sessionNotCreatedCode);
  EXPECT_EQ(error.description, "Failed to create ONNX Runtime session");
}

TEST(ORTWrapper, RunsTheFirstInputWhateverNameItIsGiven) {
  ::testing::internal::CaptureStdout();
  auto wrapper = ORTWrapper::initWithModelData(readModel("identity.onnx"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Input name: x\n");
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->firstInputName(), "x");

  const auto input = floatTensor(sixValues, twoByThree);
  for (std::string_view name : {"x", "not the input", ""}) {
    SCOPED_TRACE(name);
    auto outputs = wrapper->runWithInput(input, name);
    ASSERT_TRUE(outputs);
    ASSERT_EQ(outputs->size(), 1u);
    EXPECT_EQ(outputs->begin()->first, "y");
    EXPECT_EQ(outputs->begin()->second.tensorData(), floatBytes(sixValues));
  }
}

TEST(ORTWrapper, TheSameModelOpensFromAFile) {
  auto wrapper = ORTWrapper::initWithModelPath(std::string(DOBRELANT_TEST_MODELS) + "/identity.onnx");
  ASSERT_NE(wrapper, nullptr);
  auto outputs = wrapper->runWithInput(floatTensor(sixValues, twoByThree), "x");
  ASSERT_TRUE(outputs);
  EXPECT_EQ(outputs->at("y").tensorData(), floatBytes(sixValues));
}

TEST(ORTWrapper, InputsTheModelDoesNotTakeFailTheRun) {
  auto wrapper = ORTWrapper::initWithModelData(readModel("identity.onnx"));
  ASSERT_NE(wrapper, nullptr);
  constexpr std::array<std::int64_t, 2> threeByTwo{3, 2};
  constexpr std::array<std::int64_t, 1> six{6};
  const std::array<std::int64_t, 6> integers{1, 2, 3, 4, 5, 6};
  std::vector<std::uint8_t> integerBytes(sizeof integers);
  std::memcpy(integerBytes.data(), integers.data(), integerBytes.size());

  struct Case {
    const char* name;
    ORTValue input;
    int code;
  } cases[] = {
      {"shape 3 x 2", floatTensor(sixValues, threeByTwo), 2},
      {"rank 1", floatTensor(sixValues, six), 2},
      {"64-bit integers", std::move(*ORTValue::initWithTensorData(integerBytes, 7, twoByThree)), 2},
      {"empty value", ORTValue(), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::PlatformError error;
    EXPECT_FALSE(wrapper->runWithInput(c.input, "x", &error));
    EXPECT_EQ(error.domain, "ORTWrapper");
    EXPECT_EQ(error.code, c.code);
    EXPECT_FALSE(error.description.empty());
  }
}

TEST(ORTWrapper, OneSessionRunsOnSeveralThreadsAtOnce) {
  std::shared_ptr<const ORTWrapper> wrapper = ORTWrapper::initWithModelData(readModel("identity.onnx"));
  ASSERT_NE(wrapper, nullptr);
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        std::array<float, 6> values{};
        values.fill(static_cast<float>(t * 100 + round));
        auto outputs = wrapper->runWithInput(floatTensor(values, twoByThree), "x");
        if (outputs && outputs->at("y").tensorData() == floatBytes(values)) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, 200);
}

}  // namespace
}  // namespace dobrelant::services
