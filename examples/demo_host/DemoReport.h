#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

// What the demo made and what went wrong, gathered step by step and printed as one short summary
// at the end. A failed step makes the demo's exit status non-zero.
class DemoReport {
 public:
  // `kind` says what the file is ("camera page", "PDF", "code image", ...), in at most 12 characters.
  void addFile(std::string kind, std::filesystem::path path);
  void fail(std::string step, std::string why);

  bool succeeded() const { return failures_.empty(); }
  const std::vector<std::string>& failures() const { return failures_; }
  // The files made, as whole paths.
  std::vector<std::filesystem::path> files() const;

  // Prints the files by kind with their paths, the screenshots' folder and count, how many files
  // of earlier runs are still in the output folder (when any), and every failure.
  void print(const std::filesystem::path& screensFolder, std::size_t screenshotCount,
             const std::filesystem::path& outputFolder, std::size_t earlierFiles) const;

 private:
  struct File {
    std::string kind;
    std::filesystem::path path;
  };
  std::vector<File> files_;
  std::vector<std::string> failures_;
};

}  // namespace demo
