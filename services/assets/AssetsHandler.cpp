#include "services/assets/AssetsHandler.h"

#include <cerrno>
#include <filesystem>
#include <new>

#include "platform/foundation/Folders.h"
#include "platform/foundation/PathText.h"
#include "platform/foundation/RegularFileReader.h"
#include "services/assets/AssetFormat.h"
#include "services/assets/AssetKey.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;
using AssetsHandlerError = AssetsHandler::AssetsHandlerError;

// Resource names are plain file names of the bundle; anything that could reach outside it is
// treated as a name the bundle does not hold.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         !foundation::holdsNulByte(name);
}

// The asset file, read without ever blocking on a FIFO or reading an endless device (the bundle
// folder may hold either, or a link to one).
AssetsHandler::LoadResult readAssetFile(const fs::path& path) {
  auto file = foundation::readRegularFile(path, assetMaximumFileSize());
  if (auto* error = std::get_if<foundation::PlatformError>(&file)) {
    error->description = "The model asset could not be read: " + error->description;
  }
  return file;
}

std::string describe(AssetsHandlerError error) {
  switch (error) {
    case AssetsHandlerError::dataTooShort: return "The model asset is too short";
    // A wrong key usually fails the padding check, and now and then gets as far as inflating, so
    // both name the setting that chooses the key.
    case AssetsHandlerError::decryptionFailed:
      return "The model asset could not be decrypted: it opens only with the key it was packed with "
             "(DOBRELANT_ASSET_KEY, else the project's key)";
    case AssetsHandlerError::decompressionFailed:
      return "The model asset could not be decompressed: it is damaged, or was packed with another key "
             "than the one it is opened with (DOBRELANT_ASSET_KEY, else the project's key)";
    case AssetsHandlerError::resourceNotFound: return "The model asset is not in the resource bundle";
  }
  return "The model asset could not be loaded";
}

}  // namespace

foundation::PlatformError AssetsHandler::makeError(AssetsHandlerError error) {
  return {std::string(errorDomain), static_cast<int>(error), describe(error)};
}

std::optional<AssetsHandler::AssetsHandlerError> AssetsHandler::errorCase(const foundation::PlatformError& error) {
  if (error.domain != errorDomain || error.code < 0 ||
      error.code > static_cast<int>(AssetsHandlerError::resourceNotFound)) {
    return std::nullopt;
  }
  return static_cast<AssetsHandlerError>(error.code);
}

AssetsHandler::LoadResult AssetsHandler::loadAsset(std::string_view resourceName) {
  std::error_code ignored;
  const fs::path path = foundation::resourceBundleDirectory() / std::string(resourceName);
  if (!isPlainFileName(resourceName) || !fs::exists(path, ignored)) {
    auto error = makeError(AssetsHandlerError::resourceNotFound);
    // Where it was looked for: the bundle folder may be a wrong one (DOBRELANT_RESOURCES).
    error.description += ": " + foundation::resourceBundleDirectory().string();
    return error;
  }
  auto file = readAssetFile(path);
  if (auto* error = std::get_if<foundation::PlatformError>(&file)) return std::move(*error);

  try {
    auto opened = openAsset(std::get<std::vector<std::uint8_t>>(file), assetKey());
    if (auto* error = std::get_if<AssetsHandlerError>(&opened)) return makeError(*error);
    return std::move(std::get<std::vector<std::uint8_t>>(opened));
  } catch (const std::bad_alloc&) {
    // The decrypted and inflated copies need memory too; without it the load fails like a read.
    return foundation::PlatformError{"POSIX", ENOMEM, "The model asset could not be loaded: Cannot allocate memory"};
  }
}

}  // namespace dobrelant::services
