// The elementwise spellings of PReLU and softmax, and pairs of 1x1 convolutions, are folded into one
// operator only when nothing else reads their intermediates, and the folded graph computes what the
// spelled-out one does.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "services/inference/tflite/Fusion.h"
#include "services/inference/tflite/Interpreter.h"
#include "services/inference/tflite/ModelLoader.h"
#include "tests/support/TempDir.h"
#include "tests/tflite/Compare.h"
#include "tests/tflite/ModelBuilder.h"
#include "tests/tflite/Reference.h"

namespace dobrelant::tflite::testing {
namespace {

const std::vector<int> kShape{1, 3, 4, 5};
const std::vector<float> kSlope{0.1f, -0.2f, 0.3f, 0.25f, 2.0f};

// relu(x) + slope * -relu(-x), as P-Net spells it. With `exposeInner`, -x is also a model output; with
// `sharedSlope`, one slope (the first) serves every channel.
std::vector<std::byte> negReluPrelu(ModelBuilder& b, bool exposeInner, bool sharedSlope = false) {
  const int x = b.tensor(kShape), r = b.tensor(kShape), n1 = b.tensor(kShape), r2 = b.tensor(kShape);
  const int n2 = b.tensor(kShape), m = b.tensor(kShape), y = b.tensor(kShape);
  const int slope = sharedSlope ? b.constant({1}, {kSlope[0]}) : b.constant({5}, kSlope);
  b.op(fb::BuiltinOperator_RELU, {x}, {r});
  b.op(fb::BuiltinOperator_NEG, {x}, {n1});
  b.op(fb::BuiltinOperator_RELU, {n1}, {r2});
  b.op(fb::BuiltinOperator_NEG, {r2}, {n2});
  b.op(fb::BuiltinOperator_MUL, {slope, n2}, {m});
  b.op(fb::BuiltinOperator_ADD, {r, m}, {y});
  return exposeInner ? b.finish({x}, {y, n1}) : b.finish({x}, {y});
}

// relu(x) + slope * (x - |x|), as MobileFaceNet spells it (its slope constant is half the PReLU slope).
std::vector<std::byte> absPrelu(ModelBuilder& b) {
  const int x = b.tensor(kShape), r = b.tensor(kShape), a = b.tensor(kShape), d = b.tensor(kShape);
  const int m = b.tensor(kShape), y = b.tensor(kShape);
  const int slope = b.constant({5}, kSlope);
  b.op(fb::BuiltinOperator_RELU, {x}, {r});
  b.op(fb::BuiltinOperator_ABS, {x}, {a});
  b.op(fb::BuiltinOperator_SUB, {x, a}, {d});
  b.op(fb::BuiltinOperator_MUL, {d, slope}, {m});
  b.op(fb::BuiltinOperator_ADD, {m, r}, {y});
  return b.finish({x}, {y});
}

// exp(x - max(x)) / sum(exp(x - max(x))) over the last axis, as the cascade networks spell softmax.
std::vector<std::byte> spelledSoftmax(ModelBuilder& b) {
  const int x = b.tensor({2, 3, 4}), mx = b.tensor({2, 3, 1}), d = b.tensor({2, 3, 4}), e = b.tensor({2, 3, 4});
  const int s = b.tensor({2, 3, 1}), y = b.tensor({2, 3, 4});
  const int axis = b.constantInts({}, {-1});
  const auto keep = [&] { return fb::CreateReducerOptions(b.fbb(), true).Union(); };
  b.op(fb::BuiltinOperator_REDUCE_MAX, {x, axis}, {mx}, fb::BuiltinOptions_ReducerOptions, keep());
  b.op(fb::BuiltinOperator_SUB, {x, mx}, {d});
  b.op(fb::BuiltinOperator_EXP, {d}, {e});
  b.op(fb::BuiltinOperator_SUM, {e, axis}, {s}, fb::BuiltinOptions_ReducerOptions, keep());
  b.op(fb::BuiltinOperator_DIV, {e, s}, {y});
  return b.finish({x}, {y});
}

enum class InnerBias { Random, Absent, Zero };

// Two 1x1 convolutions back to back, as a block's projection feeding the next block's expansion. The
// defaults give a pair that folds; the other fields each change one thing about it.
struct PointwisePair {
  int in = 5, middle = 3, out = 4;
  int size = 6;  // the input's height and width
  int innerKernel = 1, innerStride = 1;
  fb::ActivationFunctionType innerActivation = fb::ActivationFunctionType_NONE;
  bool exposeMiddle = false;
  InnerBias innerBias = InnerBias::Random;
};

std::vector<std::byte> pointwisePair(ModelBuilder& b, const PointwisePair& p) {
  const int middleSize = (p.size - p.innerKernel) / p.innerStride + 1;
  const int x = b.tensor({2, p.size, p.size, p.in});
  const int m = b.tensor({2, middleSize, middleSize, p.middle}), y = b.tensor({2, middleSize, middleSize, p.out});
  const int k = p.innerKernel;
  const int w1 = b.constant({p.middle, k, k, p.in}, sampleValues(size_t(p.middle) * k * k * p.in, 21, -0.5f, 0.5f));
  const int b1 = p.innerBias == InnerBias::Absent ? -1
                 : b.constant({p.middle}, p.innerBias == InnerBias::Zero ? std::vector<float>(p.middle, 0.0f)
                                                                         : sampleValues(p.middle, 22));
  const int w2 = b.constant({p.out, 1, 1, p.middle}, sampleValues(size_t(p.out) * p.middle, 23, -0.5f, 0.5f));
  const int b2 = b.constant({p.out}, sampleValues(p.out, 24));
  b.op(fb::BuiltinOperator_CONV_2D, {x, w1, b1}, {m}, fb::BuiltinOptions_Conv2DOptions,
       fb::CreateConv2DOptions(b.fbb(), fb::Padding_VALID, p.innerStride, p.innerStride, p.innerActivation).Union());
  // The outer activation stays with the folded convolution.
  b.op(fb::BuiltinOperator_CONV_2D, {m, w2, b2}, {y}, fb::BuiltinOptions_Conv2DOptions,
       fb::CreateConv2DOptions(b.fbb(), fb::Padding_SAME, 1, 1, fb::ActivationFunctionType_RELU).Union());
  return p.exposeMiddle ? b.finish({x}, {y, m}) : b.finish({x}, {y});
}

std::vector<OpKind> fusedKinds(const std::vector<std::byte>& model) {
  std::string error;
  auto graph = loadGraph(model, &error);
  EXPECT_TRUE(graph) << error;
  if (!graph) return {};
  fusePatterns(*graph);
  std::vector<OpKind> kinds;
  for (const auto& op : graph->operations) kinds.push_back(op.kind);
  return kinds;
}

TEST(Fusion, FoldsEachSpelling) {
  ModelBuilder a, b, c;
  EXPECT_EQ(fusedKinds(negReluPrelu(a, false)), std::vector<OpKind>{OpKind::Prelu});
  EXPECT_EQ(fusedKinds(absPrelu(b)), std::vector<OpKind>{OpKind::Prelu});
  EXPECT_EQ(fusedKinds(spelledSoftmax(c)), std::vector<OpKind>{OpKind::Softmax});
}

TEST(Fusion, LeavesAChainAloneWhenAnIntermediateIsReadElsewhere) {
  ModelBuilder b;
  EXPECT_EQ(fusedKinds(negReluPrelu(b, true)).size(), 6u);
}

TEST(Fusion, FoldsTwoPointwiseConvolutionsIntoOne) {
  for (const auto innerBias : {InnerBias::Random, InnerBias::Absent}) {
    SCOPED_TRACE(innerBias == InnerBias::Random ? "with an inner bias" : "without an inner bias");
    ModelBuilder b;
    EXPECT_EQ(fusedKinds(pointwisePair(b, {.innerBias = innerBias})), std::vector<OpKind>{OpKind::Conv2D});
  }
}

TEST(Fusion, KeepsPointwiseConvolutionsApartWhenTheyAreNotOneLinearMap) {
  const std::vector<std::pair<std::string, PointwisePair>> cases{
      {"activation between them", {.innerActivation = fb::ActivationFunctionType_RELU6}},
      {"middle read elsewhere", {.exposeMiddle = true}},
      {"3x3 inner filter", {.innerKernel = 3}},
      {"strided inner convolution", {.innerStride = 2}},
      {"the folded convolution costs more than the pair", {.in = 8, .middle = 2, .out = 8}},
      {"too few pixels to repay the folding", {.size = 1}},
  };
  for (const auto& [name, pair] : cases) {
    SCOPED_TRACE(name);
    ModelBuilder b;
    EXPECT_EQ(fusedKinds(pointwisePair(b, pair)).size(), 2u);
  }
}

// x below zero gives slope * x; at and above zero, x itself.
TEST(Fusion, FoldedPreluComputesThePreluOfEachChannel) {
  for (auto build : {+[](ModelBuilder& b) { return negReluPrelu(b, false); }, +absPrelu}) {
    ModelBuilder b;
    std::string error;
    auto interpreter = Interpreter::fromBuffer(build(b), &error);
    ASSERT_NE(interpreter, nullptr) << error;
    const auto in = sampleValues(60, 3, -2.0f, 2.0f);
    const auto out = runOurs(*interpreter, {in}).front();
    const float scale = build == absPrelu ? 2.0f : 1.0f;
    for (size_t i = 0; i < in.size(); ++i) {
      const float expected = in[i] < 0 ? kSlope[i % 5] * scale * in[i] : in[i];
      EXPECT_FLOAT_EQ(out[i], expected) << i;
    }
  }
}

TEST(Fusion, RepeatsASharedSlopeForEveryChannel) {
  ModelBuilder b;
  std::string error;
  auto interpreter = Interpreter::fromBuffer(negReluPrelu(b, false, true), &error);
  ASSERT_NE(interpreter, nullptr) << error;
  const auto in = sampleValues(60, 4, -2.0f, 2.0f);
  const auto out = runOurs(*interpreter, {in}).front();
  for (size_t i = 0; i < in.size(); ++i) EXPECT_FLOAT_EQ(out[i], in[i] < 0 ? kSlope[0] * in[i] : in[i]) << i;
}

using Build = std::vector<std::byte> (*)(ModelBuilder&);

// Runs our model and the reference's on the same input; they differ only where the reference runtime
// cannot read what ours does (an absent bias).
void expectMatchesReference(Build ours, Build theirs) {
  ModelBuilder b, c;
  const auto model = ours(b);
  std::string error;
  auto interpreter = Interpreter::fromBuffer(model, &error);
  ASSERT_NE(interpreter, nullptr) << error;
  const std::vector<std::vector<float>> inputs{sampleValues(interpreter->input(0).byteSize / 4, 9, -3.0f, 3.0f)};
  const auto outputs = runOurs(*interpreter, inputs);
  const auto referenceModel = theirs(c);
  dobrelant::testing::TempDir work;
  std::ofstream(work / "m.tflite", std::ios::binary)
      .write(reinterpret_cast<const char*>(referenceModel.data()), std::streamsize(referenceModel.size()));
  const auto reference = runReference(work / "m.tflite", inputs, 1, &error);
  ASSERT_TRUE(reference) << error;
  EXPECT_TRUE(agree(outputs[0], reference->outputs[0]));
}

TEST(Fusion, FoldedGraphsMatchTheReferenceOnTheSpelledOutModel) {
  if (const auto why = referenceUnavailableReason(); !why.empty()) GTEST_SKIP() << "no reference: " << why;
  for (Build build : {+[](ModelBuilder& b) { return negReluPrelu(b, false); }, +absPrelu, +spelledSoftmax,
                      +[](ModelBuilder& b) { return pointwisePair(b, {}); }}) {
    expectMatchesReference(build, build);
  }
  // The reference reads an absent bias wrongly, so it runs the same pair with a bias of zeros.
  expectMatchesReference([](ModelBuilder& b) { return pointwisePair(b, {.innerBias = InnerBias::Absent}); },
                         [](ModelBuilder& b) { return pointwisePair(b, {.innerBias = InnerBias::Zero}); });
}

}  // namespace
}  // namespace dobrelant::tflite::testing
