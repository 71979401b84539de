#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Console.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/PathText.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;

enum class ProbeFailure { none, create, remove };

// Proves that a file can be created in and removed from the folder. The probe's name is new on
// every call and the file is created exclusively, so a user's own file is never touched.
ProbeFailure probe(const fs::path& folder, int& error) {
  static std::atomic<unsigned> counter{0};
  const fs::path name = folder / (".dobrelant-probe-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return ProbeFailure::create;
  }
  ::close(fd);
  if (::unlink(name.c_str()) != 0) {
    error = errno;
    return ProbeFailure::remove;
  }
  return ProbeFailure::none;
}

// Creates one folder; its parent must exist already.
bool createFolder(const fs::path& folder, int& error) {
  if (::mkdir(folder.c_str(), 0777) == 0) return true;
  error = errno;
  return false;
}

void printSystemError(const fs::path& path, int error) {
  foundation::consoleLine(path.string() + ": " + std::strerror(error));
}

// Writes LastLogInfo, copies it to ImgHelper's LastError and prints it.
void reportFolderMessage(std::string_view text) {
  ImgHelper::reportError(text, ImgHelper::Echo::lastLogInfoAndConsole);
}

}  // namespace

bool ImgHelper::validateDirectory(std::string_view path) {
  if (foundation::holdsNulByte(path)) {
    foundation::consoleLine(foundation::kPathHoldsNulByte);
    reportFolderMessage("Unable to create Directory");
    return false;
  }
  const fs::path folder(path);
  int error = 0;
  std::error_code ignored;
  if (!fs::exists(fs::symlink_status(folder, ignored))) {
    reportFolderMessage("OutputPath does not exists, Creating the directory.");
    if (!createFolder(folder, error)) {
      printSystemError(folder, error);
      reportFolderMessage("Unable to create Directory");
      return false;
    }
  }
  switch (probe(folder, error)) {
    case ProbeFailure::create:
      // The fixed message cannot tell a read-only folder from a plain file or a full disk.
      printSystemError(folder, error);
      reportFolderMessage("Unable to create test file.");
      return false;
    case ProbeFailure::remove:
      printSystemError(folder, error);
      reportFolderMessage("Unable to delete test file.");
      return false;
    case ProbeFailure::none:
      return true;
  }
  return false;
}

std::string ImgHelper::defaultWorkingDirectory() {
  const fs::path documents = foundation::documentsDirectory();
  const fs::path folder = documents / "DobrelantDemoWorking1";
  std::error_code ignored;
  if (fs::exists(fs::symlink_status(folder, ignored))) return folder.string();
  // A phone's documents folder always exists; a fresh Linux account may not have one yet.
  fs::create_directories(documents, ignored);
  int error = 0;
  if (!createFolder(folder, error)) {
    reportError("Unable to create directory", Echo::lastLogInfo);
    printSystemError(folder, error);
    return "";
  }
  switch (probe(folder, error)) {
    case ProbeFailure::create:
      return "";
    case ProbeFailure::remove:
      Config::CaptureSupport::setLastLogInfo("Directory is not writeable");
      printSystemError(folder, error);
      return "";
    case ProbeFailure::none:
      return folder.string();
  }
  return "";
}

}  // namespace dobrelant::services
