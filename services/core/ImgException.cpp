#include "services/core/ImgException.h"

#include <utility>

namespace dobrelant::services {

std::string errorLine(std::int64_t code, const std::string& description) {
  return "Dobrelant - " + std::to_string(code) + " - " + description;
}

ImgException::ImgException(std::int64_t code, std::string description)
    : code_(code), description_(std::move(description)), line_(errorLine(code_, description_)) {}

foundation::PlatformError ImgException::platformError() const {
  return {"DobrelantSDK.ImgException", static_cast<int>(code_), description_};
}

}  // namespace dobrelant::services
