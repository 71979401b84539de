#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "platform/foundation/PlatformError.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::services {

// The error that the face service raises. Its code and description are public and may be changed
// after construction; GetDesription() reflects the current values. what() names only the class,
// since the fields it would describe may change under it.
class FaceHelperException : public std::exception {
 public:
  static constexpr std::int64_t MODEL_FILE_ERROR = -200;
  static constexpr std::int64_t INITIALIZATION_ERROR = -201;
  static constexpr std::int64_t INFERENCE_ERROR = -202;
  static constexpr std::int64_t ILLEGAL_ARGUMENT = -203;

  FaceHelperException(std::int64_t code, std::string description);

  std::int64_t code;
  std::string Description;

  std::string GetDesription() const;
  const char* what() const noexcept override { return "FaceHelperException"; }

  foundation::PlatformError platformError() const;
};

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
