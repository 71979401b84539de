#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace dobrelant::testing {

// Small fixtures committed under tests/data.
std::filesystem::path testData(const std::string& name);

// The build folder (build/<kind>), where the built resource bundle and programs are.
std::filesystem::path buildDir();

// Where tests leave pictures and documents for a person to look at: <build>/test-output/<name>.
std::filesystem::path testOutput(const std::string& name);

// Files in a folder, by name.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// True when a program is on the PATH (independent checkers such as qpdf or tiffinfo).
bool haveProgram(const std::string& name);

// Runs a shell command; answers its exit status and fills `output` with what it printed.
int runCommand(const std::string& command, std::string* output = nullptr);

}  // namespace dobrelant::testing
