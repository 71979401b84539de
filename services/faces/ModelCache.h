#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

namespace dobrelant::faces {

// Decrypts the named asset of the library's bundle and writes it, readable by the owner alone, to
// a file of the given name in the user's caches folder. Returns the file's path; throws
// std::runtime_error when the asset cannot be loaded or written.
std::filesystem::path cacheModelFile(std::string_view assetName, std::string_view fileName);

// Removes the file when it exists; a failure to remove is ignored.
void deleteFileIfExists(const std::filesystem::path& path);

// Removes the cache files it was given on every way out of a scope, failure included, so a
// decrypted model never outlives the construction that needed it.
class CacheFileGuard {
 public:
  CacheFileGuard() = default;
  ~CacheFileGuard();
  CacheFileGuard(const CacheFileGuard&) = delete;
  CacheFileGuard& operator=(const CacheFileGuard&) = delete;
  void add(std::filesystem::path path) { paths_.push_back(std::move(path)); }

 private:
  std::vector<std::filesystem::path> paths_;
};

}  // namespace dobrelant::faces
