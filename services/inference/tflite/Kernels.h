#pragma once
#include <span>
#include <string>

#include "services/inference/tflite/Graph.h"

namespace dobrelant::tflite {

// True for the operators computed by plain C++ below rather than by XNNPACK; shapes are those of the
// graph's current plan.
bool runsAsKernel(const Operation& op, const Graph& graph);

// Computes one such operator. `data` holds, per tensor index, where its float values live (constants
// included); shapes are those of the graph's current plan.
bool runKernel(const Operation& op, const Graph& graph, std::span<float* const> data, std::string* error);

}  // namespace dobrelant::tflite
