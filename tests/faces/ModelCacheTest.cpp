#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "services/faces/ModelCache.h"
#include "tests/faces/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

using namespace dobrelant::faces;
using dobrelant::testing::ScopedEnvironment;
using dobrelant::testing::TempDir;
namespace fs = std::filesystem;

namespace {

const fs::path kBundle = fs::path(DOBRELANT_BUILD_DIR) / "resources";
constexpr const char* kAsset = "Norvelta_GEN_NONQ.norvelta";

unsigned permissions(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

class ModelCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBundle / kAsset)) GTEST_SKIP() << "face model assets are not built";
  }
  TempDir caches_;
  ScopedEnvironment bundle_{"DOBRELANT_RESOURCES", kBundle};
  ScopedEnvironment cachesEnvironment_{"DOBRELANT_CACHES_DIR", caches_.path() / "not-yet-made"};
};

}  // namespace

TEST_F(ModelCacheTest, WritesTheModelReadableByTheOwnerOnly) {
  const fs::path path = cacheModelFile(kAsset, "model,tflite");
  EXPECT_EQ(path, caches_.path() / "not-yet-made" / "model,tflite");
  EXPECT_GT(fs::file_size(path), 0u);
  EXPECT_EQ(permissions(path), 0600u);
  deleteFileIfExists(path);
  EXPECT_FALSE(fs::exists(path));
  deleteFileIfExists(path);  // a second removal is silent
}

TEST_F(ModelCacheTest, OverwritesAnOlderFileAndTightensIt) {
  fs::create_directories(caches_.path() / "not-yet-made");
  const fs::path path = caches_.path() / "not-yet-made" / "model.tflite";
  std::ofstream(path) << "stale";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  cacheModelFile(kAsset, "model.tflite");
  EXPECT_EQ(permissions(path), 0600u);
  EXPECT_GT(fs::file_size(path), 5u);
}

TEST_F(ModelCacheTest, RefusesToWriteThroughALink) {
  fs::create_directories(caches_.path() / "not-yet-made");
  const fs::path target = caches_.path() / "elsewhere";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, caches_.path() / "not-yet-made" / "model.tflite");
  EXPECT_THROW(cacheModelFile(kAsset, "model.tflite"), std::runtime_error);
  EXPECT_EQ(fs::file_size(target), 4u);
}

TEST_F(ModelCacheTest, AMissingAssetThrowsAndWritesNothing) {
  EXPECT_THROW(cacheModelFile("Norvelta_missing.norvelta", "missing.tflite"), std::runtime_error);
  EXPECT_FALSE(fs::exists(caches_.path() / "not-yet-made" / "missing.tflite"));
}

TEST(CacheFileGuard, RemovesItsFilesOnEveryWayOut) {
  TempDir folder;
  const fs::path file = folder / "cached";
  try {
    CacheFileGuard guard;
    std::ofstream(file) << "model";
    guard.add(file);
    throw std::runtime_error("construction failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fs::exists(file));
}
