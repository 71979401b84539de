#include "platform/foundation/Console.h"
#include "services/core/Config.h"
#include "services/core/OutputPathStore.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::services {

// The output folder's rules live with the working folders they rely on.

std::string Config::CaptureSupport::OutputPath() {
  if (auto path = outputpath::stored(); !path.empty()) return path;
  setLastLogInfo("OutputPath is not Set. Using default path");
  foundation::consoleLine(LastLogInfo());
  return outputpath::storeIfEmpty(ImgHelper::shared().defaultWorkingDirectory());
}

void Config::CaptureSupport::setOutputPath(std::string_view path) {
  if (ImgHelper::shared().validateDirectory(path)) {
    outputpath::store(path);
    return;
  }
  setLastLogInfo("Invalid OutputPath");
  foundation::consoleLine(LastLogInfo());
}

}  // namespace dobrelant::services
