#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "platform/foundation/PlatformError.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::services {

// The error that the image utilities raise. Its code and description are read back only as one
// line through GetDesription() (and what(), which gives the same line).
class ImgException : public std::exception {
 public:
  static constexpr std::int64_t CREATE_FILE_ERROR = -100;
  static constexpr std::int64_t IMAGE_ROTATION_ERROR = -101;
  static constexpr std::int64_t LOAD_TO_BUFFER_ERROR = -102;
  static constexpr std::int64_t DELETE_FILE_ERROR = -103;
  static constexpr std::int64_t GET_ROTATION_ERROR = -104;
  static constexpr std::int64_t ROTATE_BITMAP_ERROR = -105;
  static constexpr std::int64_t BITMAP_RESIZE_ERROR = -106;
  static constexpr std::int64_t CAMERA_HELPER_ERROR = -107;
  static constexpr std::int64_t LOG_CREATION_ERROR = -108;
  static constexpr std::int64_t IMAGE_COMPRESSION_ERROR = -109;

  ImgException() : ImgException(0, "") {}
  ImgException(std::int64_t code, std::string description);

  // "Dobrelant - <code> - <description>"
  std::string GetDesription() const { return line_; }
  const char* what() const noexcept override { return line_.c_str(); }

  // The error as the platform's error object, for the error out-parameter of message entries.
  foundation::PlatformError platformError() const;

 private:
  std::int64_t code_;
  std::string description_;
  std::string line_;
};

// "Dobrelant - <code> - <description>", the line both error classes answer.
std::string errorLine(std::int64_t code, const std::string& description);

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
