// The four face models the runner exists for, checked against the WebAssembly LiteRT runtime.
#include <gtest/gtest.h>

#include "services/inference/tflite/Interpreter.h"
#include "tests/tflite/Compare.h"
#include "tests/tflite/Reference.h"

namespace dobrelant::tflite::testing {
namespace {

struct ShippedModel {
  std::string file;
  std::vector<int> input;
  std::vector<std::vector<int>> outputs;
};

void PrintTo(const ShippedModel& model, std::ostream* out) { *out << model.file; }

class ShippedModelTest : public ::testing::TestWithParam<ShippedModel> {};

std::unique_ptr<Interpreter> openShipped(const std::string& file) {
  const auto path = faceModel(file);
  if (!std::filesystem::exists(path)) return nullptr;
  std::string error;
  auto interpreter = Interpreter::fromFile(path, &error);
  EXPECT_NE(interpreter, nullptr) << error;
  return interpreter;
}

TEST_P(ShippedModelTest, MatchesTheReferenceRuntime) {
  const ShippedModel& model = GetParam();
  auto interpreter = openShipped(model.file);
  if (!interpreter) GTEST_SKIP() << model.file << " is not fetched (scripts/fetch/face_models.sh)";
  std::string error;
  ASSERT_TRUE(interpreter->allocateTensors(&error)) << error;
  ASSERT_EQ(interpreter->inputCount(), 1);
  EXPECT_EQ(interpreter->input(0).type, ElementType::Float32);
  EXPECT_EQ(interpreter->input(0).shape, model.input);
  ASSERT_EQ(interpreter->outputCount(), static_cast<int>(model.outputs.size()));
  for (size_t i = 0; i < model.outputs.size(); ++i) EXPECT_EQ(interpreter->output(int(i)).shape, model.outputs[i]);

  // Pixels normalised as the face service does, v / 127.5 - 1.
  const std::vector<std::vector<float>> inputs{sampleValues(interpreter->input(0).byteSize / 4, 7)};
  const auto ours = runOurs(*interpreter, inputs);

  if (const auto why = referenceUnavailableReason(); !why.empty()) GTEST_SKIP() << "no reference: " << why;
  const auto reference = runReference(faceModel(model.file), inputs, 1, &error);
  ASSERT_TRUE(reference) << error;
  ASSERT_EQ(reference->outputs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(reference->shapes[i], model.outputs[i]);
    EXPECT_TRUE(agree(ours[i], reference->outputs[i])) << "output " << i;
  }
}

TEST_P(ShippedModelTest, GivesTheSameAnswerOnASecondRun) {
  auto interpreter = openShipped(GetParam().file);
  if (!interpreter) GTEST_SKIP() << GetParam().file << " is not fetched";
  const std::vector<std::vector<float>> inputs{sampleValues(interpreter->input(0).byteSize / 4, 11)};
  const auto first = runOurs(*interpreter, inputs);
  runOurs(*interpreter, {sampleValues(interpreter->input(0).byteSize / 4, 12)});
  EXPECT_EQ(runOurs(*interpreter, inputs), first);
}

INSTANTIATE_TEST_SUITE_P(
    FaceModels, ShippedModelTest,
    ::testing::Values(ShippedModel{"MobileFaceNet.tflite", {2, 112, 112, 3}, {{2, 192}}},
                      ShippedModel{"pnet.tflite", {1, 1280, 960, 3}, {{1, 635, 475, 2}, {1, 635, 475, 4}}},
                      ShippedModel{"rnet.tflite", {1, 24, 24, 3}, {{1, 2}, {1, 4}}},
                      ShippedModel{"onet.tflite", {1, 48, 48, 3}, {{1, 2}, {1, 4}, {1, 10}}}),
    [](const auto& info) {
      const std::string& file = info.param.file;
      return file.substr(0, file.find('.'));
    });

// P-Net is fully convolutional: on a top-left crop whose pooled size is even, every output cell sees the
// same pixels as the matching cell of the full image, so the resized run must reproduce that corner.
TEST(ShippedModelResize, PnetOnACropMatchesTheCornerOfTheFullImage) {
  auto interpreter = openShipped("pnet.tflite");
  if (!interpreter) GTEST_SKIP() << "pnet.tflite is not fetched";
  const int fullH = 1280, fullW = 960, cropH = 240, cropW = 320;
  const auto image = sampleValues(size_t(fullH) * fullW * 3, 5);
  const auto full = runOurs(*interpreter, {image});

  std::vector<float> crop;
  for (int y = 0; y < cropH; ++y) {
    const auto row = image.begin() + (size_t(y) * fullW) * 3;
    crop.insert(crop.end(), row, row + cropW * 3);
  }
  std::string error;
  ASSERT_TRUE(interpreter->resizeInput(0, {1, cropH, cropW, 3}, &error)) << error;
  EXPECT_FALSE(interpreter->invoke(&error)) << "invoke before allocateTensors must be refused";
  ASSERT_TRUE(interpreter->allocateTensors(&error)) << error;
  const int outH = 115, outW = 155;
  ASSERT_EQ(interpreter->output(0).shape, (std::vector<int>{1, outH, outW, 2}));
  const auto small = runOurs(*interpreter, {crop});
  const int fullOutW = 475;
  for (size_t o = 0; o < small.size(); ++o) {
    const int channels = o == 0 ? 2 : 4;
    std::vector<float> corner;
    for (int y = 0; y < outH; ++y) {
      const auto row = full[o].begin() + (size_t(y) * fullOutW) * channels;
      corner.insert(corner.end(), row, row + outW * channels);
    }
    EXPECT_TRUE(agree(small[o], corner, 1e-5)) << "output " << o;
  }
}

TEST(ShippedModelResize, MobileFaceNetRefusesAnotherBatchSize) {
  auto interpreter = openShipped("MobileFaceNet.tflite");
  if (!interpreter) GTEST_SKIP() << "MobileFaceNet.tflite is not fetched";
  std::string error;
  ASSERT_TRUE(interpreter->resizeInput(0, {1, 112, 112, 3}, &error)) << error;
  EXPECT_FALSE(interpreter->allocateTensors(&error));
  EXPECT_NE(error.find("RESHAPE"), std::string::npos) << error;
  ASSERT_TRUE(interpreter->resizeInput(0, {2, 112, 112, 3}, &error)) << error;
  EXPECT_TRUE(interpreter->allocateTensors(&error)) << error;
}

}  // namespace
}  // namespace dobrelant::tflite::testing
