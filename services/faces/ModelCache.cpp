#include "services/faces/ModelCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/foundation/Folders.h"
#include "services/assets/AssetsHandler.h"

namespace dobrelant::faces {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

void writePrivateFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // No following of links: the caches folder is shared with other programs of the user.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) fail("cannot create " + path.string());
  if (::fchmod(file.get(), 0600) != 0) fail("cannot protect " + path.string());
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write " + path.string());
    written += static_cast<std::size_t>(n);
  }
  if (::close(file.release()) != 0) fail("cannot finish " + path.string());
}

}  // namespace

std::filesystem::path cacheModelFile(std::string_view assetName, std::string_view fileName) {
  auto loaded = services::AssetsHandler::loadAsset(assetName);
  if (const auto* error = std::get_if<foundation::PlatformError>(&loaded)) {
    throw std::runtime_error(error->description);
  }
  const std::filesystem::path folder = foundation::cachesDirectory();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path = folder / fileName;
  try {
    writePrivateFile(path, std::get<std::vector<std::uint8_t>>(loaded));
  } catch (...) {
    deleteFileIfExists(path);  // never leave half a model behind
    throw;
  }
  return path;
}

void deleteFileIfExists(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

CacheFileGuard::~CacheFileGuard() {
  for (const auto& path : paths_) deleteFileIfExists(path);
}

}  // namespace dobrelant::faces
