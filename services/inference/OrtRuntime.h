#pragma once
#include <string>

#include "services/inference/OrtApi.h"

namespace dobrelant::services::ort {

// ONNX Runtime, opened on first use and kept for the process: the entries the wrapper calls, or
// why the runtime is not there. The library is looked for, in order, at $DOBRELANT_ONNXRUNTIME
// (alone, when set), beside the library that holds this code (in the build tree as installed), in
// the build's own copy for a program of the build tree that links the modules itself, and under
// its plain soname on the system's search path.
struct Runtime {
  const Api* api = nullptr;  // null when the runtime could not be opened
  std::string location;      // the file that was opened
  std::string failure;       // why not, when api is null
};

const Runtime& runtime();

}  // namespace dobrelant::services::ort
