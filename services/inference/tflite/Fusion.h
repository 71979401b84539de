#pragma once
#include "services/inference/tflite/Graph.h"

namespace dobrelant::tflite {

// Converters spell PReLU and softmax out with elementwise operators. Where such a chain is used only by
// itself, it is replaced by the single operator XNNPACK computes in one pass, with the same result:
//   relu(x) + c * -relu(-x)                 -> prelu(x, c)
//   relu(x) + c * (x - |x|)                 -> prelu(x, 2c)
//   exp(x - max(x)) / sum(exp(x - max(x)))  -> softmax(x)      (over the last axis)
// and two 1x1 convolutions with nothing between them become one, with the product of their weights,
// where that saves work on every run.
void fusePatterns(Graph& graph);

}  // namespace dobrelant::tflite
