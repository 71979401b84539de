#include "examples/demo_host/EarlierRuns.h"

#include <fstream>
#include <string>
#include <system_error>

namespace demo {
namespace {

namespace fs = std::filesystem;

// A list entry names a file directly in the screens folder; anything else was not written there
// by the demo.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name != kScreenshotList &&
         name.find('/') == std::string::npos;
}

// Removes the listed screenshots that are still plain files, then the list; answers how many went.
std::size_t removeListedScreenshots(const fs::path& screensFolder) {
  const fs::path list = screensFolder / kScreenshotList;
  std::size_t removed = 0;
  std::ifstream in(list);
  for (std::string name; std::getline(in, name);) {
    if (!isPlainFileName(name)) continue;
    std::error_code error;
    const fs::path file = screensFolder / name;
    if (fs::is_regular_file(fs::symlink_status(file, error)) && fs::remove(file, error)) ++removed;
  }
  std::error_code error;
  fs::remove(list, error);
  return removed;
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

bool listScreenshot(const fs::path& screenshot) {
  std::ofstream list(screenshot.parent_path() / kScreenshotList, std::ios::app);
  list << screenshot.filename().string() << '\n';
  return static_cast<bool>(list.flush());
}

EarlierRuns::EarlierRuns(const fs::path& outputFolder, const fs::path& screensFolder)
    : removedScreenshots_(removeListedScreenshots(screensFolder)) {
  for (const fs::path& folder : {screensFolder, outputFolder}) {
    for (const auto& file : filesIn(folder)) {
      std::error_code error;
      noted_.insert(fs::absolute(file, error));
    }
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
