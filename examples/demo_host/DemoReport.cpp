#include "examples/demo_host/DemoReport.h"

#include <cstdio>

namespace demo {

void DemoReport::addFile(std::string kind, std::filesystem::path path) {
  // Whole paths, so a person can open them from wherever the demo was started.
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  files_.push_back({std::move(kind), error ? std::move(path) : std::move(absolute)});
}

void DemoReport::fail(std::string step, std::string why) {
  std::printf("FAILED: %s: %s\n", step.c_str(), why.c_str());
  failures_.push_back(std::move(step) + ": " + std::move(why));
}

std::vector<std::filesystem::path> DemoReport::files() const {
  std::vector<std::filesystem::path> paths;
  for (const auto& file : files_) paths.push_back(file.path);
  return paths;
}

void DemoReport::print(const std::filesystem::path& screensFolder, std::size_t screenshotCount,
                       const std::filesystem::path& outputFolder, std::size_t earlierFiles) const {
  std::printf("\n== Summary\n");
  for (const auto& file : files_) std::printf("  %-12s %s\n", file.kind.c_str(), file.path.c_str());
  std::printf("  %-12s %zu PNG files in %s\n", "screenshots", screenshotCount, screensFolder.c_str());
  // So a person who counts the folder's files knows which are not of this run.
  if (earlierFiles > 0) {
    std::printf("  %-12s %zu more files in %s and its screens folder, left as they were\n", "earlier runs",
                earlierFiles, outputFolder.c_str());
  }
  if (failures_.empty()) {
    std::printf("  every step succeeded\n");
    return;
  }
  for (const auto& failure : failures_) std::printf("  FAILED      %s\n", failure.c_str());
}

}  // namespace demo
