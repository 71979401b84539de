// Each operator the runner computes, alone in a small generated model, against the reference runtime.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "services/inference/tflite/Graph.h"
#include "services/inference/tflite/Interpreter.h"
#include "tests/support/TempDir.h"
#include "tests/tflite/Compare.h"
#include "tests/tflite/ModelBuilder.h"
#include "tests/tflite/Reference.h"

namespace dobrelant::tflite::testing {
namespace {

using Build = std::function<std::vector<std::byte>(ModelBuilder&)>;

struct OperatorCase {
  std::string name;
  Build build;
  // The same computation spelled for the reference where it mishandles our spelling (the reference
  // reads garbage for a convolution whose optional bias is left out).
  Build referenceBuild = nullptr;
};

void PrintTo(const OperatorCase& c, std::ostream* out) { *out << c.name; }

std::vector<float> weights(size_t count, unsigned seed) { return sampleValues(count, seed, -0.5f, 0.5f); }

constexpr auto NoAct = fb::ActivationFunctionType_NONE;

// A model with one input x of `inShape`, one operator of `code` on (x, extra operands...) into y.
std::vector<std::byte> single(ModelBuilder& b, int code, std::vector<int> inShape, std::vector<int> outShape,
                              std::vector<int> extra = {}, fb::BuiltinOptions type = fb::BuiltinOptions_NONE,
                              flatbuffers::Offset<void> options = 0) {
  const int x = b.tensor(std::move(inShape));
  const int y = b.tensor(std::move(outShape));
  std::vector<int> inputs{x};
  inputs.insert(inputs.end(), extra.begin(), extra.end());
  b.op(code, inputs, {y}, type, options);
  return b.finish({x}, {y});
}

enum class Bias { Random, Absent, Zero };

Build convolution(std::vector<int> in, int outChannels, int k, int stride, fb::Padding padding, std::vector<int> out,
                  fb::ActivationFunctionType act, Bias bias) {
  return [=](ModelBuilder& b) {
    const int w = b.constant({outChannels, k, k, in[3]}, weights(size_t(outChannels) * k * k * in[3], 3));
    const int bi = bias == Bias::Absent ? -1
                   : bias == Bias::Zero ? b.constant({outChannels}, std::vector<float>(outChannels, 0.0f))
                                        : b.constant({outChannels}, weights(outChannels, 4));
    const auto options = fb::CreateConv2DOptions(b.fbb(), padding, stride, stride, act).Union();
    return single(b, fb::BuiltinOperator_CONV_2D, in, out, {w, bi}, fb::BuiltinOptions_Conv2DOptions, options);
  };
}

OperatorCase conv(std::string name, std::vector<int> in, int outChannels, int k, int stride, fb::Padding padding,
                  std::vector<int> out, fb::ActivationFunctionType act = NoAct, bool bias = true) {
  if (bias) return {std::move(name), convolution(in, outChannels, k, stride, padding, out, act, Bias::Random)};
  return {std::move(name), convolution(in, outChannels, k, stride, padding, out, act, Bias::Absent),
          convolution(in, outChannels, k, stride, padding, out, act, Bias::Zero)};
}

OperatorCase depthwise(std::string name, std::vector<int> in, int k, int stride, fb::Padding padding,
                       std::vector<int> out, fb::ActivationFunctionType act = NoAct) {
  return {std::move(name), [=](ModelBuilder& b) {
            const int c = in[3];
            const int w = b.constant({1, k, k, c}, weights(size_t(k) * k * c, 5));
            const int bi = b.constant({c}, weights(c, 6));
            const auto options = fb::CreateDepthwiseConv2DOptions(b.fbb(), padding, stride, stride, 1, act).Union();
            return single(b, fb::BuiltinOperator_DEPTHWISE_CONV_2D, in, out, {w, bi},
                          fb::BuiltinOptions_DepthwiseConv2DOptions, options);
          }};
}

OperatorCase pool(std::string name, int code, std::vector<int> in, int k, int stride, fb::Padding padding,
                  std::vector<int> out) {
  return {std::move(name), [=](ModelBuilder& b) {
            const auto options = fb::CreatePool2DOptions(b.fbb(), padding, stride, stride, k, k, NoAct).Union();
            return single(b, code, in, out, {}, fb::BuiltinOptions_Pool2DOptions, options);
          }};
}

OperatorCase binary(std::string name, int code, fb::BuiltinOptions type, std::vector<int> a, std::vector<int> bShape,
                    std::vector<int> out, bool constantB, fb::ActivationFunctionType act = NoAct) {
  return {std::move(name), [=](ModelBuilder& b) {
            const int x = b.tensor(a);
            // Divisors stay away from zero so the comparison is about the operator, not about 1/0.
            const auto values = code == fb::BuiltinOperator_DIV ? sampleValues(elementCount(bShape), 8, 0.5f, 2.0f)
                                                                : weights(elementCount(bShape), 8);
            const int z = constantB ? b.constant(bShape, values) : b.tensor(bShape);
            const int y = b.tensor(out);
            flatbuffers::Offset<void> options;
            switch (type) {
              case fb::BuiltinOptions_AddOptions: options = fb::CreateAddOptions(b.fbb(), act).Union(); break;
              case fb::BuiltinOptions_SubOptions: options = fb::CreateSubOptions(b.fbb(), act).Union(); break;
              case fb::BuiltinOptions_MulOptions: options = fb::CreateMulOptions(b.fbb(), act).Union(); break;
              default: options = fb::CreateDivOptions(b.fbb(), act).Union(); break;
            }
            b.op(code, {x, z}, {y}, type, options);
            return constantB ? b.finish({x}, {y}) : b.finish({x, z}, {y});
          }};
}

OperatorCase unary(std::string name, int code, std::vector<int> shape) {
  return {std::move(name), [=](ModelBuilder& b) { return single(b, code, shape, shape); }};
}

OperatorCase reduce(std::string name, int code, std::vector<int> in, std::vector<int32_t> axes, bool keep,
                    std::vector<int> out) {
  return {std::move(name), [=](ModelBuilder& b) {
            const int a = b.constantInts({int(axes.size())}, axes);
            return single(b, code, in, out, {a}, fb::BuiltinOptions_ReducerOptions,
                          fb::CreateReducerOptions(b.fbb(), keep).Union());
          }};
}

OperatorCase slice(std::string name, std::vector<int> in, std::vector<int32_t> begin, std::vector<int32_t> end,
                   std::vector<int32_t> strides, int beginMask, int endMask, int shrinkMask, std::vector<int> out) {
  return {std::move(name), [=](ModelBuilder& b) {
            const int n = static_cast<int>(begin.size());
            const int bt = b.constantInts({n}, begin), et = b.constantInts({n}, end), st = b.constantInts({n}, strides);
            const auto options = fb::CreateStridedSliceOptions(b.fbb(), beginMask, endMask, 0, 0, shrinkMask).Union();
            return single(b, fb::BuiltinOperator_STRIDED_SLICE, in, out, {bt, et, st},
                          fb::BuiltinOptions_StridedSliceOptions, options);
          }};
}

std::vector<OperatorCase> cases() {
  using P = fb::Padding;
  return {
      binary("AddLastAxisBroadcastRelu", fb::BuiltinOperator_ADD, fb::BuiltinOptions_AddOptions, {1, 2, 3, 4}, {4},
             {1, 2, 3, 4}, true, fb::ActivationFunctionType_RELU),
      binary("AddTwoInputs", fb::BuiltinOperator_ADD, fb::BuiltinOptions_AddOptions, {2, 5}, {2, 5}, {2, 5}, false),
      binary("SubBroadcast", fb::BuiltinOperator_SUB, fb::BuiltinOptions_SubOptions, {2, 3, 4}, {1, 1, 4}, {2, 3, 4},
             false),
      binary("MulLastAxisRelu6", fb::BuiltinOperator_MUL, fb::BuiltinOptions_MulOptions, {1, 4, 4, 3}, {3},
             {1, 4, 4, 3}, true, fb::ActivationFunctionType_RELU6),
      binary("DivLastAxis", fb::BuiltinOperator_DIV, fb::BuiltinOptions_DivOptions, {3, 6}, {6}, {3, 6}, true),
      conv("Conv1x1", {1, 5, 5, 4}, 6, 1, 1, P::Padding_SAME, {1, 5, 5, 6}),
      conv("Conv3x3Stride2Same", {1, 9, 8, 3}, 5, 3, 2, P::Padding_SAME, {1, 5, 4, 5}),
      conv("Conv3x3Stride2Valid", {1, 9, 8, 3}, 5, 3, 2, P::Padding_VALID, {1, 4, 3, 5}),
      conv("Conv2x2Stride2SameOddInput", {2, 7, 7, 2}, 3, 2, 2, P::Padding_SAME, {2, 4, 4, 3}),
      conv("Conv5x5Relu", {1, 10, 9, 3}, 4, 5, 1, P::Padding_SAME, {1, 10, 9, 4}, fb::ActivationFunctionType_RELU),
      conv("Conv4x4ValidWithoutBias", {1, 8, 8, 2}, 3, 4, 1, P::Padding_VALID, {1, 5, 5, 3}, NoAct, false),
      depthwise("Depthwise3x3Same", {1, 6, 6, 8}, 3, 1, P::Padding_SAME, {1, 6, 6, 8}),
      depthwise("Depthwise3x3Stride2Valid", {2, 9, 9, 4}, 3, 2, P::Padding_VALID, {2, 4, 4, 4}),
      depthwise("Depthwise5x5Stride2Same", {1, 10, 11, 3}, 5, 2, P::Padding_SAME, {1, 5, 6, 3}),
      // A window over the whole input takes the runner's own kernel, not XNNPACK.
      depthwise("DepthwiseWholeInput7x7", {2, 7, 7, 20}, 7, 1, P::Padding_VALID, {2, 1, 1, 20}),
      depthwise("DepthwiseWholeInputSameRelu6", {1, 5, 5, 3}, 5, 5, P::Padding_SAME, {1, 1, 1, 3},
                fb::ActivationFunctionType_RELU6),
      {"FullyConnected2D", [](ModelBuilder& b) {
         const int w = b.constant({5, 8}, weights(40, 9)), bi = b.constant({5}, weights(5, 10));
         return single(b, fb::BuiltinOperator_FULLY_CONNECTED, {3, 8}, {3, 5}, {w, bi});
       }},
      {"FullyConnected4DRelu", [](ModelBuilder& b) {
         const int w = b.constant({4, 12}, weights(48, 11)), bi = b.constant({4}, weights(4, 12));
         const auto options = fb::CreateFullyConnectedOptions(b.fbb(), fb::ActivationFunctionType_RELU).Union();
         return single(b, fb::BuiltinOperator_FULLY_CONNECTED, {2, 2, 2, 3}, {2, 4}, {w, bi},
                       fb::BuiltinOptions_FullyConnectedOptions, options);
       }},
      pool("MaxPool2x2Stride2SameOdd", fb::BuiltinOperator_MAX_POOL_2D, {1, 5, 5, 3}, 2, 2, P::Padding_SAME, {1, 3, 3, 3}),
      pool("MaxPool3x3Stride2Valid", fb::BuiltinOperator_MAX_POOL_2D, {1, 9, 9, 2}, 3, 2, P::Padding_VALID, {1, 4, 4, 2}),
      pool("AveragePool3x3SameEdges", fb::BuiltinOperator_AVERAGE_POOL_2D, {1, 5, 6, 3}, 3, 1, P::Padding_SAME,
           {1, 5, 6, 3}),
      pool("AveragePool2x2Stride2Valid", fb::BuiltinOperator_AVERAGE_POOL_2D, {2, 6, 6, 4}, 2, 2, P::Padding_VALID,
           {2, 3, 3, 4}),
      unary("Relu", fb::BuiltinOperator_RELU, {2, 3, 5}),
      {"LeakyRelu", [](ModelBuilder& b) {
         return single(b, fb::BuiltinOperator_LEAKY_RELU, {2, 7}, {2, 7}, {}, fb::BuiltinOptions_LeakyReluOptions,
                       fb::CreateLeakyReluOptions(b.fbb(), 0.2f).Union());
       }},
      unary("Neg", fb::BuiltinOperator_NEG, {4, 5}),
      unary("Abs", fb::BuiltinOperator_ABS, {4, 5}),
      unary("Exp", fb::BuiltinOperator_EXP, {3, 7}),
      reduce("SumLastAxisKeep", fb::BuiltinOperator_SUM, {1, 4, 3, 5}, {-1}, true, {1, 4, 3, 1}),
      reduce("ReduceMaxLastAxisKeep", fb::BuiltinOperator_REDUCE_MAX, {1, 4, 3, 5}, {3}, true, {1, 4, 3, 1}),
      reduce("MeanSpatialKeep", fb::BuiltinOperator_MEAN, {2, 4, 3, 5}, {1, 2}, true, {2, 1, 1, 5}),
      reduce("MeanSpatialDrop", fb::BuiltinOperator_MEAN, {2, 4, 3, 5}, {1, 2}, false, {2, 5}),
      {"ReshapeWithInferredDim", [](ModelBuilder& b) {
         const int s = b.constantInts({2}, {-1, 6});
         return single(b, fb::BuiltinOperator_RESHAPE, {1, 2, 3, 4}, {4, 6}, {s}, fb::BuiltinOptions_ReshapeOptions,
                       fb::CreateReshapeOptions(b.fbb(), b.fbb().CreateVector(std::vector<int>{-1, 6})).Union());
       }},
      slice("StridedSliceStrides", {1, 6, 6, 4}, {0, 1, 0, 1}, {1, 5, 6, 3}, {1, 2, 1, 1}, 0, 0, 0, {1, 2, 6, 2}),
      slice("StridedSliceMasksAndNegatives", {2, 5, 4}, {1, -4, 0}, {0, -1, 3}, {1, 1, 2}, 0b001, 0b101, 0, {2, 3, 2}),
      slice("StridedSliceShrink", {1, 6, 4}, {0, 2, 0}, {1, 3, 4}, {1, 1, 1}, 0, 0, 0b010, {1, 4}),
      slice("StridedSliceReverse", {3, 5}, {0, -1}, {3, 0}, {1, -2}, 0, 0b10, 0, {3, 3}),
      {"ConcatenationLastAxis", [](ModelBuilder& b) {
         const int x = b.tensor({1, 2, 2, 3}), z = b.tensor({1, 2, 2, 1}), y = b.tensor({1, 2, 2, 4});
         b.op(fb::BuiltinOperator_CONCATENATION, {x, z}, {y}, fb::BuiltinOptions_ConcatenationOptions,
              fb::CreateConcatenationOptions(b.fbb(), -1).Union());
         return b.finish({x, z}, {y});
       }},
      {"ConcatenationMiddleAxisWithConstant", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3, 2}), c = b.constant({2, 1, 2}, weights(4, 13)), y = b.tensor({2, 4, 2});
         b.op(fb::BuiltinOperator_CONCATENATION, {x, c}, {y}, fb::BuiltinOptions_ConcatenationOptions,
              fb::CreateConcatenationOptions(b.fbb(), 1).Union());
         return b.finish({x}, {y});
       }},
      {"Softmax", [](ModelBuilder& b) {
         return single(b, fb::BuiltinOperator_SOFTMAX, {3, 7}, {3, 7}, {}, fb::BuiltinOptions_SoftmaxOptions,
                       fb::CreateSoftmaxOptions(b.fbb(), 1.0f).Union());
       }},
      {"SoftmaxHalfBeta", [](ModelBuilder& b) {
         return single(b, fb::BuiltinOperator_SOFTMAX, {2, 2, 5}, {2, 2, 5}, {}, fb::BuiltinOptions_SoftmaxOptions,
                       fb::CreateSoftmaxOptions(b.fbb(), 0.5f).Union());
       }},
      {"Float16WeightsThroughDequantize", [](ModelBuilder& b) {
         // 1, -2, 0.5, 65504, 2^-24 (smallest subnormal), 0.333 and a few more, as half-precision bits.
         std::vector<uint16_t> halves{0x3c00, 0xc000, 0x3800, 0x7bff, 0x0001, 0x3555, 0xb266, 0x2e66};
         const int h = b.constantHalves({2, 1, 1, 4}, halves);
         const int w = b.tensor({2, 1, 1, 4});
         b.op(fb::BuiltinOperator_DEQUANTIZE, {h}, {w});
         const int x = b.tensor({1, 3, 3, 4}), y = b.tensor({1, 3, 3, 2}), bias = b.constant({2}, {0.25f, -1.0f});
         b.op(fb::BuiltinOperator_CONV_2D, {x, w, bias}, {y}, fb::BuiltinOptions_Conv2DOptions,
              fb::CreateConv2DOptions(b.fbb(), fb::Padding_VALID, 1, 1).Union());
         return b.finish({x}, {y});
       }},
      {"LegacyOperatorCodes", [](ModelBuilder& b) {
         b.useLegacyCodes();
         return single(b, fb::BuiltinOperator_ABS, {3, 4}, {3, 4});
       }},
  };
}

class OperatorTest : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(OperatorTest, MatchesTheReferenceRuntime) {
  ModelBuilder builder;
  const auto model = GetParam().build(builder);
  std::string error;
  auto interpreter = Interpreter::fromBuffer(model, &error);
  ASSERT_NE(interpreter, nullptr) << error;
  ASSERT_TRUE(interpreter->allocateTensors(&error)) << error;
  std::vector<std::vector<float>> inputs;
  for (int i = 0; i < interpreter->inputCount(); ++i) {
    inputs.push_back(sampleValues(interpreter->input(i).byteSize / 4, 20 + i, -2.0f, 2.0f));
  }
  const auto ours = runOurs(*interpreter, inputs);

  if (const auto why = referenceUnavailableReason(); !why.empty()) GTEST_SKIP() << "no reference: " << why;
  ModelBuilder referenceBuilder;
  const auto referenceModel = GetParam().referenceBuild ? GetParam().referenceBuild(referenceBuilder) : model;
  dobrelant::testing::TempDir work;
  const auto path = work / "model.tflite";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(referenceModel.data()), std::streamsize(referenceModel.size()));
  const auto reference = runReference(path, inputs, 1, &error);
  ASSERT_TRUE(reference) << error;
  ASSERT_EQ(reference->outputs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(interpreter->output(int(i)).shape, reference->shapes[i]);
    EXPECT_TRUE(agree(ours[i], reference->outputs[i])) << "output " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Operators, OperatorTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dobrelant::tflite::testing
