#include <cstdio>

#include "examples/demo_host/DemoSteps.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

namespace demo {

bool useOutputFolder(const std::filesystem::path& folder) {
  using dobrelant::services::Config;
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
