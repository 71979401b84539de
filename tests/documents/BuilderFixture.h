#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "native/imagehelper/ImageHelper.h"
#include "tests/support/TempDir.h"

namespace dobrelant::testing {

using FlatBuild = int32_t (*)(ImageHelperHandle, const char*, char**, int32_t, const char*, int32_t, int32_t, int32_t);

// One settings object and one working folder per test; `build` runs a flat document function on
// them with the folder as working folder and `outputName` in it as the output.
template <FlatBuild Build>
class BuilderFixture : public ::testing::Test {
 protected:
  explicit BuilderFixture(const char* outputName) : outputName_(outputName) {}
  void SetUp() override { handle = ImageHelper_Init(); }
  void TearDown() override { ImageHelper_UInit(handle); }
  int build(std::vector<std::string> pages, int x = 200, int y = 200, int quality = 40) {
    std::vector<char*> pointers;
    for (auto& page : pages) pointers.push_back(page.data());
    return Build(handle, dir.path().c_str(), pointers.data(), static_cast<int32_t>(pointers.size()), output().c_str(), x,
                 y, quality);
  }
  std::filesystem::path output() const { return dir / outputName_; }
  TempDir dir;
  ImageHelperHandle handle = nullptr;

 private:
  const char* outputName_;
};

}  // namespace dobrelant::testing
