#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "services/inference/tflite/Interpreter.h"

namespace dobrelant::tflite {

// The model as the runner sees it once the file is read: float tensors, constants in memory, and the
// operators in an order where every operand is ready before its consumer runs.

enum class OpKind {
  Add, Sub, Mul, Div,
  Conv2D, DepthwiseConv2D, FullyConnected, MaxPool2D, AveragePool2D,
  Relu, LeakyRelu, Neg, Abs, Exp,
  Sum, ReduceMax, Mean,
  Reshape, StridedSlice, Concatenation, Softmax,
  Prelu,  // never in a file: fused from the elementwise spelling of PReLU
};

enum class Padding { Same, Valid };

// Clamp applied to an operator's result (the file's fused activation).
struct Activation {
  float min = -std::numeric_limits<float>::infinity();
  float max = std::numeric_limits<float>::infinity();
};

struct Operation {
  OpKind kind = OpKind::Add;
  std::string name;              // the file's operator name, for messages
  std::vector<int> inputs;       // tensor indices; -1 marks an absent optional operand
  std::vector<int> outputs;
  Activation activation;
  Padding padding = Padding::Valid;
  int strideH = 1, strideW = 1;
  int dilationH = 1, dilationW = 1;
  int filterH = 1, filterW = 1;  // pooling windows
  int depthMultiplier = 1;
  float alpha = 0.0f;            // LEAKY_RELU slope
  float beta = 1.0f;             // SOFTMAX scale
  bool keepDims = false;         // reductions; FULLY_CONNECTED's keep_num_dims
  int axis = 0;                  // CONCATENATION
  int beginMask = 0, endMask = 0, shrinkAxisMask = 0;
  std::vector<int> newShape;     // RESHAPE without a shape operand
};

struct Tensor {
  ElementType type = ElementType::Float32;
  std::vector<int> shape;
  std::string name;
  bool isConstant = false;
  // Constant values. Float data carries a few spare elements at the end because the vector kernels may
  // read a little past the last value.
  std::vector<float> floats;
  std::vector<int32_t> ints;
};

struct Graph {
  std::vector<Tensor> tensors;
  std::vector<Operation> operations;  // in execution order
  std::vector<int> inputs;
  std::vector<int> outputs;
};

// Spare floats after every float buffer the vector kernels see (XNNPACK reads up to 16 bytes past).
inline constexpr size_t kSpareFloats = 4;

// Elements of a shape; the loader has bounded every shape, so this cannot overflow.
size_t elementCount(const std::vector<int>& shape);

std::string shapeText(const std::vector<int>& shape);

// Drops operators whose results nothing reads: XNNPACK plans no memory for a value without readers.
void removeDeadOperations(Graph& graph);

}  // namespace dobrelant::tflite
