#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/PlatformError.h"

namespace dobrelant::services {

// Opens the model assets of the library's resource bundle: files of a 16-byte initialisation
// vector followed by the AES-256-CBC (PKCS#7) encryption of a zlib stream of the model.
class AssetsHandler {
 public:
  enum class AssetsHandlerError {
    dataTooShort = 0,
    decryptionFailed = 1,
    decompressionFailed = 2,
    resourceNotFound = 3,
  };

  // The domain of the platform errors that carry an AssetsHandlerError as their code.
  static constexpr std::string_view errorDomain = "AssetsHandler.AssetsHandlerError";

  // The model bytes, or the reason there are none: an AssetsHandlerError as a platform error in
  // errorDomain, or the platform's own error when the file exists but cannot be read.
  using LoadResult = std::variant<std::vector<std::uint8_t>, foundation::PlatformError>;

  // Reads, decrypts and inflates the named resource anew on every call; safe on any thread.
  static LoadResult loadAsset(std::string_view resourceName);

  static foundation::PlatformError makeError(AssetsHandlerError error);
  // The loader's own error case a platform error stands for, if it is one.
  static std::optional<AssetsHandlerError> errorCase(const foundation::PlatformError& error);
};

}  // namespace dobrelant::services
