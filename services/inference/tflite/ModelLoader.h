#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "services/inference/tflite/Graph.h"

namespace dobrelant::tflite {

// Verifies a .tflite file and turns its first subgraph into a Graph: constants copied out (float16
// constants behind DEQUANTIZE widened to float32), operators checked against what the runner computes
// and put in dependency order. Anything it cannot run exactly is refused here with a message naming it.
std::optional<Graph> loadGraph(std::span<const std::byte> file, std::string* error);

}  // namespace dobrelant::tflite
