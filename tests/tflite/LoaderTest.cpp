// Files the runner must refuse at creation, each with a message that says what is wrong.
#include <cmath>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "services/inference/tflite/Float16.h"
#include "services/inference/tflite/Interpreter.h"
#include "tests/support/TempDir.h"
#include "tests/tflite/ModelBuilder.h"
#include "tests/tflite/Reference.h"

namespace dobrelant::tflite::testing {
namespace {

struct RefusedCase {
  std::string name;
  std::function<std::vector<std::byte>(ModelBuilder&)> build;
  std::string message;  // part of the expected error text
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::byte> absModel(ModelBuilder& b) {
  const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
  b.op(fb::BuiltinOperator_ABS, {x}, {y});
  return b.finish({x}, {y});
}

std::vector<RefusedCase> refusedCases() {
  return {
      {"NotAFlatBuffer", [](ModelBuilder&) {
         const std::string text = "this is plainly not a model file at all";
         const auto* p = reinterpret_cast<const std::byte*>(text.data());
         return std::vector<std::byte>(p, p + text.size());
       }, "not a TensorFlow Lite model"},
      {"Empty", [](ModelBuilder&) { return std::vector<std::byte>{}; }, "not a TensorFlow Lite model"},
      {"Truncated", [](ModelBuilder& b) {
         auto bytes = absModel(b);
         bytes.resize(bytes.size() * 2 / 3);
         return bytes;
       }, "damaged or truncated"},
      {"BufferIndexOutOfRange", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), w = b.rawTensor({3}, fb::TensorType_FLOAT32, 42), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_ADD, {x, w}, {y});
         return b.finish({x}, {y});
       }, "refers to buffer 42"},
      {"ConstantByteCountDiffersFromShape", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3});
         const int w = b.rawTensor({3}, fb::TensorType_FLOAT32, b.rawBuffer(std::vector<uint8_t>(10, 0)));
         const int y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_ADD, {x, w}, {y});
         return b.finish({x}, {y});
       }, "holds 10 bytes, but its shape [3] needs 12"},
      {"UnsupportedOperator", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_TANH, {x}, {y});
         return b.finish({x}, {y});
       }, "operator TANH is not supported"},
      {"OperatorCodeBeyondTheKnownOnes", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(200, {x}, {y});
         return b.finish({x}, {y});
       }, "operator code 200 is not supported"},
      {"CustomOperator", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_CUSTOM, {x}, {y}, fb::BuiltinOptions_NONE, 0, "FancyOp");
         return b.finish({x}, {y});
       }, "custom operator 'FancyOp'"},
      {"Int8Tensor", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}, fb::TensorType_INT8), y = b.tensor({2, 3}, fb::TensorType_INT8);
         b.op(fb::BuiltinOperator_ABS, {x}, {y});
         return b.finish({x}, {y});
       }, "is quantized (INT8)"},
      {"QuantizedFloatTensor", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.quantize(y);
         b.op(fb::BuiltinOperator_ABS, {x}, {y});
         return b.finish({x}, {y});
       }, "is quantized"},
      {"Cycle", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), p = b.tensor({2, 3}), q = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_ADD, {x, q}, {p});
         b.op(fb::BuiltinOperator_ABS, {p}, {q});
         b.op(fb::BuiltinOperator_NEG, {q}, {y});
         return b.finish({x}, {y});
       }, "form a cycle"},
      {"UnsetInput", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), loose = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_ADD, {x, loose}, {y});
         return b.finish({x}, {y});
       }, "which is neither an input, a constant nor computed by any operator"},
      {"OutputNeverComputed", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3}), z = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_ABS, {x}, {y});
         return b.finish({x}, {z});
       }, "is never computed"},
      {"TensorWrittenTwice", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_ABS, {x}, {y});
         b.op(fb::BuiltinOperator_NEG, {x}, {y});
         return b.finish({x}, {y});
       }, "written by two operators"},
      {"OperandIndexOutOfRange", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_ADD, {x, 17}, {y});
         return b.finish({x}, {y});
       }, "refers to tensor 17, which does not exist"},
      {"WeightsComputedAtRunTime", [](ModelBuilder& b) {
         const int x = b.tensor({1, 4, 4, 2}), w = b.tensor({3, 1, 1, 2}), y = b.tensor({1, 4, 4, 3});
         b.op(fb::BuiltinOperator_CONV_2D, {x, w}, {y}, fb::BuiltinOptions_Conv2DOptions,
              fb::CreateConv2DOptions(b.fbb(), fb::Padding_SAME, 1, 1).Union());
         return b.finish({x, w}, {y});
       }, "to be constant"},
      {"ConvChannelsDisagree", [](ModelBuilder& b) {
         const int x = b.tensor({1, 4, 4, 2}), w = b.constant({3, 1, 1, 5}, std::vector<float>(15, 1.0f));
         const int y = b.tensor({1, 4, 4, 3});
         b.op(fb::BuiltinOperator_CONV_2D, {x, w}, {y}, fb::BuiltinOptions_Conv2DOptions,
              fb::CreateConv2DOptions(b.fbb(), fb::Padding_SAME, 1, 1).Union());
         return b.finish({x}, {y});
       }, "CONV_2D cannot run on [1,4,4,2] and [3,1,1,5]"},
      {"ZeroStride", [](ModelBuilder& b) {
         const int x = b.tensor({1, 4, 4, 2}), w = b.constant({3, 1, 1, 2}, std::vector<float>(6, 1.0f));
         const int y = b.tensor({1, 4, 4, 3});
         b.op(fb::BuiltinOperator_CONV_2D, {x, w}, {y}, fb::BuiltinOptions_Conv2DOptions,
              fb::CreateConv2DOptions(b.fbb(), fb::Padding_SAME, 0, 1).Union());
         return b.finish({x}, {y});
       }, "stride, dilation or window size below 1"},
      {"UnsupportedFusedActivation", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_ADD, {x, x}, {y}, fb::BuiltinOptions_AddOptions,
              fb::CreateAddOptions(b.fbb(), fb::ActivationFunctionType_TANH).Union());
         return b.finish({x}, {y});
       }, "fused activation"},
      {"ConcatenationWithFusedActivation", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 6});
         b.op(fb::BuiltinOperator_CONCATENATION, {x, x}, {y}, fb::BuiltinOptions_ConcatenationOptions,
              fb::CreateConcatenationOptions(b.fbb(), 1, fb::ActivationFunctionType_RELU).Union());
         return b.finish({x}, {y});
       }, "CONCATENATION with a fused activation is not supported"},
      {"DequantizeOfComputedTensor", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), y = b.tensor({2, 3});
         b.op(fb::BuiltinOperator_DEQUANTIZE, {x}, {y});
         return b.finish({x}, {y});
       }, "supported only for constant float16 data"},
      {"EmptyDimension", [](ModelBuilder& b) {
         const int x = b.tensor({2, 0}), y = b.tensor({2, 0});
         b.op(fb::BuiltinOperator_ABS, {x}, {y});
         return b.finish({x}, {y});
       }, "empty or negative dimension"},
      {"SliceToNothing", [](ModelBuilder& b) {
         const int x = b.tensor({4}), y = b.tensor({1});
         const int begin = b.constantInts({1}, {3}), end = b.constantInts({1}, {1}), stride = b.constantInts({1}, {1});
         b.op(fb::BuiltinOperator_STRIDED_SLICE, {x, begin, end, stride}, {y});
         return b.finish({x}, {y});
       }, "would produce an empty tensor"},
      {"ReshapeToAnotherSize", [](ModelBuilder& b) {
         const int x = b.tensor({2, 3}), s = b.constantInts({2}, {4, 2}), y = b.tensor({4, 2});
         b.op(fb::BuiltinOperator_RESHAPE, {x, s}, {y});
         return b.finish({x}, {y});
       }, "does not hold the same number of values"},
  };
}

class RefusedModelTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedModelTest, CreationFailsWithAClearMessage) {
  ModelBuilder builder;
  std::string error;
  EXPECT_EQ(Interpreter::fromBuffer(GetParam().build(builder), &error), nullptr);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << "the message was: " << error;
}

INSTANTIATE_TEST_SUITE_P(Loader, RefusedModelTest, ::testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Loader, EveryTruncationOfAValidModelIsRefusedCleanly) {
  ModelBuilder builder;
  const auto model = absModel(builder);
  for (size_t size = 0; size < model.size(); ++size) {
    std::string error;
    const std::vector<std::byte> cut(model.begin(), model.begin() + static_cast<long>(size));
    EXPECT_EQ(Interpreter::fromBuffer(cut, &error), nullptr) << "size " << size;
    EXPECT_FALSE(error.empty());
  }
}

TEST(Loader, MissingFileNamesThePath) {
  std::string error;
  EXPECT_EQ(Interpreter::fromFile("/nonexistent/folder/model.tflite", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/folder/model.tflite"), std::string::npos) << error;
}

TEST(Loader, ReadsAModelFromAFile) {
  dobrelant::testing::TempDir work;
  ModelBuilder builder;
  const auto model = absModel(builder);
  std::ofstream(work / "abs.tflite", std::ios::binary)
      .write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
  std::string error;
  auto interpreter = Interpreter::fromFile(work / "abs.tflite", &error);
  ASSERT_NE(interpreter, nullptr) << error;
  EXPECT_EQ(interpreter->input(0).shape, (std::vector<int>{2, 3}));
}

// The calls the face service makes, and the mistakes it must be told about.
class InterpreterCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelBuilder builder;
    std::string error;
    interpreter_ = Interpreter::fromBuffer(absModel(builder), &error);
    ASSERT_NE(interpreter_, nullptr) << error;
    ASSERT_TRUE(interpreter_->allocateTensors(&error)) << error;
  }
  std::unique_ptr<Interpreter> interpreter_;
};

TEST_F(InterpreterCalls, DescribesItsTensors) {
  EXPECT_EQ(interpreter_->inputCount(), 1);
  EXPECT_EQ(interpreter_->outputCount(), 1);
  const TensorInfo in = interpreter_->input(0);
  EXPECT_EQ(in.type, ElementType::Float32);
  EXPECT_EQ(in.byteSize, 24u);
  EXPECT_EQ(interpreter_->output(0).shape, (std::vector<int>{2, 3}));
  EXPECT_EQ(interpreter_->input(1).byteSize, 0u);
  EXPECT_EQ(interpreter_->output(-1).type, ElementType::Other);
}

TEST_F(InterpreterCalls, RefusesABufferOfTheWrongByteCount) {
  std::string error;
  const std::vector<float> tooShort(5, 1.0f), tooLong(7, 1.0f);
  EXPECT_FALSE(interpreter_->copyToInput(0, std::as_bytes(std::span(tooShort)), &error));
  EXPECT_NE(error.find("takes 24 bytes, not 20"), std::string::npos) << error;
  EXPECT_FALSE(interpreter_->copyToInput(0, std::as_bytes(std::span(tooLong)), &error));
  std::vector<float> out(5);
  EXPECT_FALSE(interpreter_->copyFromOutput(0, std::as_writable_bytes(std::span(out)), &error));
  EXPECT_FALSE(interpreter_->copyToInput(3, std::as_bytes(std::span(tooShort)), &error));
  EXPECT_NE(error.find("no input 3"), std::string::npos) << error;
}

TEST_F(InterpreterCalls, ComputesAndResizes) {
  std::string error;
  const std::vector<float> in{-1, 2, -3, 4, -5, 6};
  ASSERT_TRUE(interpreter_->copyToInput(0, std::as_bytes(std::span(in)), &error)) << error;
  ASSERT_TRUE(interpreter_->invoke(&error)) << error;
  std::vector<float> out(6);
  ASSERT_TRUE(interpreter_->copyFromOutput(0, std::as_writable_bytes(std::span(out)), &error)) << error;
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6}));

  ASSERT_TRUE(interpreter_->resizeInput(0, {1, 2}, &error)) << error;
  EXPECT_FALSE(interpreter_->copyToInput(0, std::as_bytes(std::span(in).first(2)), &error));
  EXPECT_NE(error.find("allocateTensors"), std::string::npos) << error;
  ASSERT_TRUE(interpreter_->allocateTensors(&error)) << error;
  ASSERT_TRUE(interpreter_->copyToInput(0, std::as_bytes(std::span(in).first(2)), &error)) << error;
  ASSERT_TRUE(interpreter_->invoke(&error)) << error;
  std::vector<float> small(2);
  ASSERT_TRUE(interpreter_->copyFromOutput(0, std::as_writable_bytes(std::span(small)), &error)) << error;
  EXPECT_EQ(small, (std::vector<float>{1, 2}));

  EXPECT_FALSE(interpreter_->resizeInput(0, {0, 2}, &error));
  EXPECT_FALSE(interpreter_->resizeInput(0, {1, 1, 1, 1, 1, 1, 1}, &error));
}

// A result nobody reads (here a softmax left over from training) is not computed at all.
TEST(Loader, RunsAModelWithAnUnreadOperator) {
  ModelBuilder b;
  const int x = b.tensor({2, 3}), y = b.tensor({2, 3}), unread = b.tensor({2, 3});
  b.op(fb::BuiltinOperator_ABS, {x}, {y});
  b.op(fb::BuiltinOperator_SOFTMAX, {y}, {unread}, fb::BuiltinOptions_SoftmaxOptions,
       fb::CreateSoftmaxOptions(b.fbb(), 1.0f).Union());
  std::string error;
  auto interpreter = Interpreter::fromBuffer(b.finish({x}, {y}), &error);
  ASSERT_NE(interpreter, nullptr) << error;
  ASSERT_TRUE(interpreter->invoke(&error)) << error;
}

struct HalfCase {
  uint16_t bits;
  float value;
};

TEST(Float16, WidensEveryKindOfValueExactly) {
  const HalfCase cases[] = {
      {0x0000, 0.0f}, {0x3c00, 1.0f}, {0xc000, -2.0f}, {0x3555, 0.333251953125f}, {0x7bff, 65504.0f},
      {0x0400, 6.103515625e-05f}, {0x0001, 5.9604644775390625e-08f}, {0x03ff, 6.0975551605224609375e-05f},
      {0x7c00, INFINITY}, {0xfc00, -INFINITY},
  };
  for (const auto& c : cases) EXPECT_EQ(widenFloat16(c.bits), c.value) << std::hex << c.bits;
  EXPECT_TRUE(std::signbit(widenFloat16(0x8000)));
  EXPECT_TRUE(std::isnan(widenFloat16(0x7e00)));
}

}  // namespace
}  // namespace dobrelant::tflite::testing
