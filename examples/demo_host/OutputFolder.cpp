#include <cstdio>
#include <filesystem>
#include <system_error>

#include "examples/demo_host/DemoSteps.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

namespace demo {

bool useOutputFolder(const std::filesystem::path& folder) {
  using dobrelant::services::Config;
  // The library makes only the last folder of an output path; a demo run takes any new path.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "the output folder %s cannot be made: %s\n", folder.c_str(), error.message().c_str());
    return false;
  }
  // A refused folder leaves "Invalid OutputPath" behind; reading OutputPath instead would put the
  // library's default folder in its place.
  Config::CaptureSupport::setLastLogInfo("");
  Config::CaptureSupport::setOutputPath(folder.string());
  if (Config::CaptureSupport::LastLogInfo() == "Invalid OutputPath") {
    std::fprintf(stderr, "the output folder %s is not usable: %s\n", folder.c_str(),
                 dobrelant::services::ImgHelper::LastError().c_str());
    return false;
  }
  return true;
}

}  // namespace demo
