#pragma once
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/inference/tflite/Interpreter.h"

namespace dobrelant::tflite::testing {

// The agreement asked of the runner: every value within 1e-4 of the reference, relative to the output's
// scale (its largest magnitude). Deep float32 networks summed in a different order differ by about 1e-6
// of that scale; judging a value of 1e-3 against itself would flag rounding, not faults.
inline ::testing::AssertionResult agree(const std::vector<float>& ours, const std::vector<float>& reference,
                                        double tolerance = 1e-4) {
  if (ours.size() != reference.size()) {
    return ::testing::AssertionFailure() << "sizes differ: " << ours.size() << " vs " << reference.size();
  }
  double scale = 0;
  for (float value : reference) scale = std::max(scale, std::abs(double(value)));
  for (size_t i = 0; i < ours.size(); ++i) {
    const double a = ours[i], b = reference[i];
    const double allowed = tolerance * std::max(std::abs(b), scale) + 1e-30;
    if (!(std::abs(a - b) <= allowed)) {
      return ::testing::AssertionFailure() << "value " << i << ": ours " << a << ", reference " << b
                                           << " (allowed difference " << allowed << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Feeds the inputs, invokes and returns every output; fails the test on any error.
inline std::vector<std::vector<float>> runOurs(Interpreter& interpreter, const std::vector<std::vector<float>>& inputs) {
  std::string error;
  std::vector<std::vector<float>> outputs;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto bytes = std::as_bytes(std::span(inputs[i]));
    EXPECT_TRUE(interpreter.copyToInput(static_cast<int>(i), bytes, &error)) << error;
  }
  EXPECT_TRUE(interpreter.invoke(&error)) << error;
  for (int i = 0; i < interpreter.outputCount(); ++i) {
    std::vector<float> values(interpreter.output(i).byteSize / sizeof(float));
    EXPECT_TRUE(interpreter.copyFromOutput(i, std::as_writable_bytes(std::span(values)), &error)) << error;
    outputs.push_back(std::move(values));
  }
  return outputs;
}

}  // namespace dobrelant::tflite::testing
