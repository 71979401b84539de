#pragma once
#include <cstddef>
#include <filesystem>
#include <set>
#include <vector>

namespace demo {

// The list in the screens folder that names, one a line, the screenshots a run wrote there. The
// next run removes those files and nothing else: a person's own "01-holiday.png" beside them stays.
inline constexpr const char* kScreenshotList = ".demo-screenshots";

// Adds the screenshot's file name to the list of its folder; false when the list cannot be written.
bool listScreenshot(const std::filesystem::path& screenshot);

// What earlier runs left in the demo's output folder. Every run numbers its screenshots from 01,
// so an earlier run's would mix with this run's: the ones it listed are removed as the run starts.
// Everything else (earlier pages named by their second, documents a failed step did not write
// again, files a person put there) is left as it was and counted for the summary.
class EarlierRuns {
 public:
  // Removes the screenshots that the list in `screensFolder` names, and the list, then notes the
  // files directly in `outputFolder` and in `screensFolder`; neither folder need exist.
  EarlierRuns(const std::filesystem::path& outputFolder, const std::filesystem::path& screensFolder);

  std::size_t removedScreenshots() const { return removedScreenshots_; }
  // The files noted at the start that are still there and not among `written`, this run's files.
  std::size_t filesLeft(const std::vector<std::filesystem::path>& written) const;

 private:
  std::size_t removedScreenshots_ = 0;
  std::set<std::filesystem::path> noted_;
};

}  // namespace demo
