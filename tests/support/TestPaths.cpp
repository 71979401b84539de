#include "tests/support/TestPaths.h"

#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>

namespace dobrelant::testing {

std::filesystem::path testData(const std::string& name) {
  return std::filesystem::path(DOBRELANT_TEST_DATA) / name;
}

std::filesystem::path buildDir() { return DOBRELANT_BUILD_DIR; }

std::filesystem::path testOutput(const std::string& name) {
  auto dir = buildDir() / "test-output";
  std::filesystem::create_directories(dir);
  return dir / name;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool haveProgram(const std::string& name) {
  return runCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

int runCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buffer{};
  std::string text;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
  const int status = pclose(pipe);
  if (output != nullptr) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dobrelant::testing
