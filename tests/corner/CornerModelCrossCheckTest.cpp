#include <gtest/gtest.h>
#include <opencv2/dnn.hpp>

#include <cstring>

#include "services/corner/CornerInput.h"
#include "services/inference/ORTWrapper.h"
#include "tests/corner/SyntheticPhoto.h"

namespace dobrelant::services {
namespace {

// OpenCV's ONNX importer is an independent implementation of the same operators: it must compute
// the same heat maps from the shipped corner model as ONNX Runtime does.
TEST(CornerModelCrossCheck, OpenCvComputesTheSameHeatMaps) {
  const testing::Quad page{{{70, 50}, {400, 80}, {380, 330}, {60, 300}}};
  const auto tensor = cornerInputTensor(graphics::Image(testing::pagePhoto(480, 360, page)));
  ASSERT_TRUE(tensor);

  auto session = ORTWrapper::initWithModelPath(DOBRELANT_CORNER_MODEL);
  ASSERT_NE(session, nullptr);
  const std::array<std::int64_t, 4> shape{1, 3, 256, 256};
  auto input = ORTValue::initWithTensorData(
      {reinterpret_cast<const std::uint8_t*>(tensor->data()), tensor->size() * sizeof(float)}, 1, shape);
  ASSERT_TRUE(input);
  auto outputs = session->runWithInput(*input, "image");
  ASSERT_TRUE(outputs);
  const auto bytes = *outputs->at("heatmaps").tensorData();
  std::vector<float> fromRuntime(bytes.size() / sizeof(float));
  std::memcpy(fromRuntime.data(), bytes.data(), bytes.size());

  cv::dnn::Net net = cv::dnn::readNetFromONNX(DOBRELANT_CORNER_MODEL);
  const int dims[] = {1, 3, 256, 256};
  cv::Mat blob(4, dims, CV_32F, const_cast<float*>(tensor->data()));
  net.setInput(blob);
  cv::Mat fromOpenCv = net.forward();
  ASSERT_EQ(fromOpenCv.total(), fromRuntime.size());
  ASSERT_EQ(fromRuntime.size(), 4u * 128 * 128);

  float largest = 0;
  const auto* theirs = fromOpenCv.ptr<float>();
  for (std::size_t i = 0; i < fromRuntime.size(); ++i) {
    largest = std::max(largest, std::abs(fromRuntime[i] - theirs[i]));
  }
  EXPECT_LT(largest, 1e-4f);
}

}  // namespace
}  // namespace dobrelant::services
