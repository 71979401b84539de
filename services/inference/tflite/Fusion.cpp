#include "services/inference/tflite/Fusion.h"

#include <algorithm>
#include <optional>
#include <string>

namespace dobrelant::tflite {
namespace {

bool plain(const Operation& op) {
  return op.activation.min == Activation{}.min && op.activation.max == Activation{}.max;
}

class Fuser {
 public:
  explicit Fuser(Graph& graph) : graph_(graph) {
    producer_.assign(graph.tensors.size(), -1);
    uses_.assign(graph.tensors.size(), 0);
    for (size_t i = 0; i < graph.operations.size(); ++i) {
      producer_[graph.operations[i].outputs[0]] = static_cast<int>(i);
      for (int index : graph.operations[i].inputs) if (index >= 0) ++uses_[index];
    }
    for (int index : graph.outputs) uses_[index] += 1000;  // a model output is never folded away
  }

  void run() {
    removed_.assign(graph_.operations.size(), false);
    for (size_t i = 0; i < graph_.operations.size(); ++i) {
      if (graph_.operations[i].kind == OpKind::Add) fusePrelu(i);
      else if (graph_.operations[i].kind == OpKind::Div) fuseSoftmax(i);
      else if (graph_.operations[i].kind == OpKind::Conv2D) foldPointwisePair(i);
    }
    std::vector<Operation> kept;
    for (size_t i = 0; i < graph_.operations.size(); ++i) {
      if (!removed_[i]) kept.push_back(std::move(graph_.operations[i]));
    }
    graph_.operations = std::move(kept);
  }

 private:
  // The plain operator of `kind` that computes tensor `index` for this chain alone (`uses` readers).
  const Operation* source(int index, OpKind kind, int uses = 1) const {
    if (index < 0 || producer_[index] < 0 || removed_[producer_[index]] || uses_[index] != uses) return nullptr;
    const Operation& op = graph_.operations[producer_[index]];
    return op.kind == kind && plain(op) ? &op : nullptr;
  }

  void remove(const std::vector<const Operation*>& ops) {
    for (const Operation* op : ops) removed_[op - graph_.operations.data()] = true;
  }

  // A constant slope with one value per channel, or a single value, laid out along the last axis.
  const Tensor* slopeConstant(int index) const {
    const Tensor& tensor = graph_.tensors[index];
    if (!tensor.isConstant || tensor.shape.empty()) return tensor.isConstant ? &tensor : nullptr;
    const bool perChannel = std::all_of(tensor.shape.begin(), tensor.shape.end() - 1, [](int d) { return d == 1; });
    return perChannel ? &tensor : nullptr;
  }

  void fusePrelu(size_t addIndex) {
    Operation& add = graph_.operations[addIndex];
    if (!plain(add)) return;
    for (int side = 0; side < 2; ++side) {
      const Operation* relu = source(add.inputs[side], OpKind::Relu);
      const Operation* mul = source(add.inputs[1 - side], OpKind::Mul);
      if (!relu || !mul) continue;
      const int x = relu->inputs[0];
      for (int m = 0; m < 2; ++m) {
        const Tensor* slope = slopeConstant(mul->inputs[m]);
        const int negative = mul->inputs[1 - m];
        if (!slope) continue;
        float scale = 0.0f;
        std::vector<const Operation*> chain{relu, mul};
        // relu(x) + c * -relu(-x)
        if (const Operation* outerNeg = source(negative, OpKind::Neg)) {
          const Operation* innerRelu = source(outerNeg->inputs[0], OpKind::Relu);
          const Operation* innerNeg = innerRelu ? source(innerRelu->inputs[0], OpKind::Neg) : nullptr;
          if (innerNeg && innerNeg->inputs[0] == x) {
            scale = 1.0f;
            chain.insert(chain.end(), {outerNeg, innerRelu, innerNeg});
          }
        }
        // relu(x) + c * (x - |x|), where x - |x| is 2x below zero and 0 above.
        if (const Operation* sub = source(negative, OpKind::Sub); sub && sub->inputs[0] == x) {
          const Operation* abs = source(sub->inputs[1], OpKind::Abs);
          if (abs && abs->inputs[0] == x) {
            scale = 2.0f;
            chain.insert(chain.end(), {sub, abs});
          }
        }
        if (scale == 0.0f) continue;
        // XNNPACK takes one slope per channel, so a single shared slope is repeated.
        const size_t given = elementCount(slope->shape);
        const auto& xShape = graph_.tensors[x].shape;
        const size_t count = given == 1 && !xShape.empty() ? static_cast<size_t>(xShape.back()) : given;
        std::vector<float> slopes(count);
        for (size_t i = 0; i < count; ++i) slopes[i] = slope->floats[given == 1 ? 0 : i] * scale;
        const int fused = addConstant(graph_.tensors[add.outputs[0]].name + "/prelu_slope",
                                      {static_cast<int>(count)}, std::move(slopes));
        remove(chain);
        add.kind = OpKind::Prelu;
        add.name = "PRELU";
        add.inputs = {x, fused};
        return;
      }
    }
  }

  bool overLastAxis(const Operation& reduce, int x) const {
    const auto& axes = graph_.tensors[reduce.inputs[1]].ints;
    const int rank = static_cast<int>(graph_.tensors[x].shape.size());
    return reduce.keepDims && reduce.inputs[0] == x && axes.size() == 1 && rank > 0 &&
           (axes[0] == -1 || axes[0] == rank - 1);
  }

  void fuseSoftmax(size_t divIndex) {
    Operation& div = graph_.operations[divIndex];
    if (!plain(div)) return;
    const int exps = div.inputs[0];
    const Operation* exp = source(exps, OpKind::Exp, 2);
    const Operation* sum = source(div.inputs[1], OpKind::Sum);
    if (!exp || !sum || !overLastAxis(*sum, exps)) return;
    const Operation* sub = source(exp->inputs[0], OpKind::Sub);
    if (!sub) return;
    const int x = sub->inputs[0];
    const Operation* max = source(sub->inputs[1], OpKind::ReduceMax);
    if (!max || !overLastAxis(*max, x)) return;
    remove({exp, sum, sub, max});
    div.kind = OpKind::Softmax;
    div.name = "SOFTMAX";
    div.beta = 1.0f;
    div.inputs = {x};
  }

  // A 1x1 convolution's constant weights as a [out, in] matrix, or null when the operator is not one.
  const Tensor* pointwiseFilter(const Operation& conv) const {
    if (conv.strideH != 1 || conv.strideW != 1 || conv.dilationH != 1 || conv.dilationW != 1) return nullptr;
    const Tensor& filter = graph_.tensors[conv.inputs[1]];
    const auto& shape = filter.shape;
    if (!filter.isConstant || shape.size() != 4 || shape[1] != 1 || shape[2] != 1) return nullptr;
    if (filter.floats.size() < elementCount(shape)) return nullptr;
    return &filter;
  }

  // Pixels of a [batch, height, width, channels] tensor as the file declares it (the plan may resize it
  // later), or 1 where the file leaves the shape open.
  size_t declaredPixels(int index, size_t channels) const {
    const auto& shape = graph_.tensors[index].shape;
    const bool known = shape.size() == 4 && static_cast<size_t>(shape[3]) == channels &&
                       std::all_of(shape.begin(), shape.end(), [](int d) { return d > 0; });
    return known ? elementCount(shape) / channels : 1;
  }

  // Bias values of a convolution with `outputs` channels: its constant, or zeros when it has none.
  std::optional<std::vector<double>> biasOf(const Operation& conv, int outputs) const {
    std::vector<double> bias(static_cast<size_t>(outputs), 0.0);
    if (conv.inputs.size() < 3 || conv.inputs[2] < 0) return bias;
    const Tensor& tensor = graph_.tensors[conv.inputs[2]];
    if (!tensor.isConstant || elementCount(tensor.shape) != bias.size() || tensor.floats.size() < bias.size()) {
      return std::nullopt;
    }
    std::copy_n(tensor.floats.begin(), bias.size(), bias.begin());
    return bias;
  }

  // Appends a constant tensor (with the spare floats every float buffer carries) and gives its index.
  int addConstant(std::string name, std::vector<int> shape, std::vector<float> values) {
    Tensor tensor;
    tensor.name = std::move(name);
    tensor.isConstant = true;
    tensor.shape = std::move(shape);
    values.resize(values.size() + kSpareFloats, 0.0f);
    tensor.floats = std::move(values);
    graph_.tensors.push_back(std::move(tensor));
    return static_cast<int>(graph_.tensors.size() - 1);
  }

  // Two 1x1 convolutions with nothing between them are one linear map: the second's weights times the
  // first's. Folded where a run of the folded convolution takes fewer multiplications than the pair, and
  // where folding (one product of the two weight matrices, at load) costs no more than one run saves:
  // a block's projection feeding the next block's expansion directly over thousands of pixels is
  // folded, while a pair over a pixel or two, as at the end of a network, is left as it is.
  void foldPointwisePair(size_t secondIndex) {
    Operation& second = graph_.operations[secondIndex];
    const Operation* first = source(second.inputs[0], OpKind::Conv2D);
    if (!first) return;
    const Tensor* inner = pointwiseFilter(*first);
    const Tensor* outer = pointwiseFilter(second);
    if (!inner || !outer) return;
    const size_t in = static_cast<size_t>(inner->shape[3]);
    const size_t middle = static_cast<size_t>(inner->shape[0]);
    const size_t out = static_cast<size_t>(outer->shape[0]);
    if (static_cast<size_t>(outer->shape[3]) != middle) return;
    const size_t pairCost = middle * in + out * middle;
    const size_t foldedCost = out * in;
    const size_t foldingCost = out * middle * in;
    if (foldedCost >= pairCost || foldingCost > declaredPixels(second.inputs[0], middle) * (pairCost - foldedCost)) {
      return;
    }
    const auto innerBias = biasOf(*first, static_cast<int>(middle));
    const auto outerBias = biasOf(second, static_cast<int>(out));
    if (!innerBias || !outerBias) return;
    // Summed in double so that the folded weights carry no more rounding than the float computation had.
    std::vector<double> weights(out * in, 0.0);
    std::vector<double> bias = *outerBias;
    for (size_t o = 0; o < out; ++o) {
      for (size_t m = 0; m < middle; ++m) {
        const double w = outer->floats[o * middle + m];
        bias[o] += w * (*innerBias)[m];
        for (size_t i = 0; i < in; ++i) weights[o * in + i] += w * inner->floats[m * in + i];
      }
    }
    const std::string name = graph_.tensors[second.outputs[0]].name;
    const int input = first->inputs[0];
    const int filter = addConstant(name + "/folded_filter", {static_cast<int>(out), 1, 1, static_cast<int>(in)},
                                   {weights.begin(), weights.end()});
    const int foldedBias = addConstant(name + "/folded_bias", {static_cast<int>(out)}, {bias.begin(), bias.end()});
    remove({first});
    second.inputs = {input, filter, foldedBias};
  }

  Graph& graph_;
  std::vector<int> producer_;
  std::vector<int> uses_;
  std::vector<bool> removed_;
};

}  // namespace

void fusePatterns(Graph& graph) { Fuser(graph).run(); }

}  // namespace dobrelant::tflite
