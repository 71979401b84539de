#include "services/inference/tflite/Fusion.h"

#include <algorithm>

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
        Tensor fused;
        fused.name = graph_.tensors[add.outputs[0]].name + "/prelu_slope";
        fused.isConstant = true;
        // XNNPACK takes one slope per channel, so a single shared slope is repeated.
        const size_t given = elementCount(slope->shape);
        const auto& xShape = graph_.tensors[x].shape;
        const size_t count = given == 1 && !xShape.empty() ? static_cast<size_t>(xShape.back()) : given;
        fused.shape = {static_cast<int>(count)};
        fused.floats.assign(count + kSpareFloats, 0.0f);
        for (size_t i = 0; i < count; ++i) fused.floats[i] = slope->floats[given == 1 ? 0 : i] * scale;
        graph_.tensors.push_back(std::move(fused));
        remove(chain);
        add.kind = OpKind::Prelu;
        add.name = "PRELU";
        add.inputs = {x, static_cast<int>(graph_.tensors.size() - 1)};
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

  Graph& graph_;
  std::vector<int> producer_;
  std::vector<int> uses_;
  std::vector<bool> removed_;
};

}  // namespace

void fusePatterns(Graph& graph) { Fuser(graph).run(); }

}  // namespace dobrelant::tflite
