// A host that hands the library's inference wrapper a model, so that the library opens ONNX Runtime:
// the copy it opens is the one installed beside it, wherever the library was built.
#include <dobrelant/Dobrelant.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The file of the first library mapped into this process whose name begins with `name`.
std::filesystem::path mappedLibrary(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto path = line.find('/');
    if (path == std::string::npos) continue;
    const std::filesystem::path file = line.substr(path);
    if (file.filename().string().starts_with(name)) return file;
  }
  return {};
}

}  // namespace

int main() {
  using dobrelant::services::ORTWrapper;
  // Not a model: the runtime opens, and only the session is refused.
  const std::uint8_t notAModel[] = {0x6e, 0x6f, 0x74, 0x20, 0x61, 0x20, 0x6d, 0x6f, 0x64, 0x65, 0x6c};
  dobrelant::foundation::PlatformError error;
  if (ORTWrapper::initWithModelData(notAModel, &error) || error.code == ORTWrapper::runtimeUnavailableCode) {
    std::fprintf(stderr, "the runtime did not open: %s\n", error.description.c_str());
    return 1;
  }
  const auto library = mappedLibrary("libdobrelant.so");
  const auto runtime = mappedLibrary("libonnxruntime.so");
  if (library.empty() || runtime.parent_path() != library.parent_path()) {
    std::fprintf(stderr, "the library %s opened the runtime %s\n", library.c_str(), runtime.c_str());
    return 1;
  }
  std::printf("runtime beside the library: %s\n", runtime.c_str());
  return 0;
}
