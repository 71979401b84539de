#include "examples/demo_host/EarlierRuns.h"

#include <cctype>
#include <string>
#include <system_error>

namespace demo {
namespace {

namespace fs = std::filesystem;

// The names ScreenUser gives its screenshots: two or more digits, "-", a name, ".png".
bool isNumberedScreenshot(const fs::path& file) {
  const std::string name = file.filename().string();
  std::size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  return digits >= 2 && digits < name.size() && name[digits] == '-' && file.extension() == ".png";
}

// The regular files directly in `folder` (none when it does not exist). Only that level: a person
// may name any folder, their home folder too, as the output.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) files.push_back(it->path());
  }
  return files;
}

}  // namespace

EarlierRuns::EarlierRuns(const fs::path& outputFolder, const fs::path& screensFolder) {
  for (const auto& file : filesIn(screensFolder)) {
    std::error_code error;
    if (isNumberedScreenshot(file) && fs::remove(file, error)) {
      ++removedScreenshots_;
    } else {
      noted_.insert(fs::absolute(file, error));
    }
  }
  for (const auto& file : filesIn(outputFolder)) {
    std::error_code error;
    noted_.insert(fs::absolute(file, error));
  }
}

std::size_t EarlierRuns::filesLeft(const std::vector<fs::path>& written) const {
  std::set<fs::path> rewritten;
  for (const auto& file : written) {
    std::error_code error;
    rewritten.insert(fs::absolute(file, error));
  }
  std::size_t left = 0;
  for (const auto& file : noted_) {
    std::error_code error;
    if (!rewritten.contains(file) && fs::is_regular_file(file, error)) ++left;
  }
  return left;
}

}  // namespace demo
