#include "services/core/FaceHelperException.h"

#include <utility>

#include "services/core/ImgException.h"

namespace dobrelant::services {

FaceHelperException::FaceHelperException(std::int64_t code, std::string description)
    : code(code), Description(std::move(description)) {}

std::string FaceHelperException::GetDesription() const { return errorLine(code, Description); }

foundation::PlatformError FaceHelperException::platformError() const {
  return {"DobrelantSDK.FaceHelperException", static_cast<int>(code), Description};
}

}  // namespace dobrelant::services
