#pragma once
#include <filesystem>

namespace dobrelant::foundation {

// The folder of the file that holds the library's code: libdobrelant's folder, installed or in the
// build tree, for a host that links it; the program's own folder for a program of the build tree
// that links the modules itself. Empty when the loader cannot say.
std::filesystem::path libraryDirectory();

}  // namespace dobrelant::foundation
