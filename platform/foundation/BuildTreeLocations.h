#pragma once

namespace dobrelant::foundation {

// The build tree's own resource bundle and ONNX Runtime, for the programs of the build tree that
// link the modules themselves (tests, benchmarks, tools): empty in libdobrelant, which is installed
// and so holds no path of the tree it was built in; it finds both beside itself instead. Each such
// program compiles the build's definitions into itself (cmake/BuildTreeLocations.cpp.in), and they
// take the place of the empty ones.
const char* buildTreeResources();
const char* buildTreeOnnxRuntime();

}  // namespace dobrelant::foundation
