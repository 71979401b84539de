// The elementwise spellings of PReLU and softmax are folded into one operator only when nothing else
// reads their intermediates, and the folded graph computes what the spelled-out one does.
#include <fstream>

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

TEST(Fusion, FoldedGraphsMatchTheReferenceOnTheSpelledOutModel) {
  if (const auto why = referenceUnavailableReason(); !why.empty()) GTEST_SKIP() << "no reference: " << why;
  for (auto build : {+[](ModelBuilder& b) { return negReluPrelu(b, false); }, +absPrelu, +spelledSoftmax}) {
    ModelBuilder b;
    const auto model = build(b);
    std::string error;
    auto interpreter = Interpreter::fromBuffer(model, &error);
    ASSERT_NE(interpreter, nullptr) << error;
    const std::vector<std::vector<float>> inputs{sampleValues(interpreter->input(0).byteSize / 4, 9, -3.0f, 3.0f)};
    const auto ours = runOurs(*interpreter, inputs);
    dobrelant::testing::TempDir work;
    std::ofstream(work / "m.tflite", std::ios::binary)
        .write(reinterpret_cast<const char*>(model.data()), std::streamsize(model.size()));
    const auto reference = runReference(work / "m.tflite", inputs, 1, &error);
    ASSERT_TRUE(reference) << error;
    EXPECT_TRUE(agree(ours[0], reference->outputs[0]));
  }
}

}  // namespace
}  // namespace dobrelant::tflite::testing
