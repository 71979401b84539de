#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/foundation/PathText.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageRenderer.h"
#include "services/imghelper/ImgHelper.h"
#include "services/imghelper/ImgHelperMessageGroups.h"

namespace dobrelant::services {
namespace {

// The sampling rule takes 32-bit sides; a side outside that range (or not a number) has no
// sampling percentage.
std::optional<std::int32_t> side32(double side) {
  if (!std::isfinite(side) || side < std::numeric_limits<std::int32_t>::min() ||
      side >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(side);
}

// The box that CompressAndGetThumbnail fits its thumbnail in.
constexpr std::int32_t kThumbnailSide = 600;

// A side shrunk by p percent, in single precision as the sampling rule computes it.
double reduced(float side, float percentage) { return side - percentage * side / 100.0f; }

}  // namespace

graphics::Image ImgHelper::drawAtSize(const graphics::Image& image, graphics::Size size) {
  graphics::Image drawn = graphics::ImageRenderer(size, {.scale = 1, .opaque = false})
                              .image([&](graphics::RendererContext& context) {
                                context.draw(image, {{0, 0}, size});
                              });
  if (drawn.empty()) {
    const std::string failure = "Unable to resize image " + Tag();
    reportError(failure, Echo::lastLogInfo);
    throw ImgException(ImgException::BITMAP_RESIZE_ERROR, failure);
  }
  return drawn;
}

std::optional<float> ImgHelper::thumbnailPercentage(graphics::Size size, std::int32_t rHeight, std::int32_t rWidth) {
  // The box's longer side goes along the image's longer side.
  const bool turnBox = (rWidth < rHeight && size.height < size.width) || (rHeight < rWidth && size.width < size.height);
  const std::int32_t requiredHeight = turnBox ? rWidth : rHeight;
  const std::int32_t requiredWidth = turnBox ? rHeight : rWidth;
  const auto height = side32(size.height);
  const auto width = side32(size.width);
  if (!height || !width) return std::nullopt;
  return GetSamplingSize(*height, *width, requiredHeight, requiredWidth);
}

graphics::Size ImgHelper::thumbnailSize(graphics::Size size, std::int32_t rHeight, std::int32_t rWidth) {
  const auto p = thumbnailPercentage(size, rHeight, rWidth);
  if (!p || *p == 1.0f) return size;
  return {reduced(static_cast<float>(size.width), *p), reduced(static_cast<float>(size.height), *p)};
}

graphics::Image ImgHelper::GetThumbnail(const graphics::Image& bm, std::int32_t rHeight, std::int32_t rWidth,
                                        bool /*AspectRatio: the reduction always keeps the aspect ratio*/) {
  const auto fail = [&]() -> graphics::Image {
    reportError("Error resizing image" + Tag(), Echo::lastLogInfo);
    throw ImgException(ImgException::BITMAP_RESIZE_ERROR, "Error resizing image " + Tag());
  };
  const auto p = thumbnailPercentage(bm.size(), rHeight, rWidth);
  if (!p) return fail();
  if (*p == 1.0f) return bm;
  try {
    return drawAtSize(bm, thumbnailSize(bm.size(), rHeight, rWidth));
  } catch (const ImgException&) {
    return fail();
  }
}

graphics::Image ImgHelper::LoadImage(std::string_view inputURI, std::int64_t reqHeight, std::int64_t reqWidth) {
  const std::filesystem::path path(inputURI);
  std::error_code error;
  if (foundation::holdsNulByte(inputURI) || !std::filesystem::exists(path, error)) {
    const std::string failure = "Input File Not found " + Tag();
    setLastError(failure);
    throw ImgException(ImgException::LOAD_TO_BUFFER_ERROR, failure);
  }
  const auto requiredHeight = side32(static_cast<double>(reqHeight));
  const auto requiredWidth = side32(static_cast<double>(reqWidth));
  // The reduced size for an image of `size` points, drawn at scale 1; nothing when a side does
  // not fit the sampling rule.
  const auto reducedSize = [&](graphics::Size size) -> std::optional<graphics::Size> {
    const auto height = side32(std::trunc(size.height));
    const auto width = side32(std::trunc(size.width));
    if (!height || !width || !requiredHeight || !requiredWidth) return std::nullopt;
    // Reduced also when nothing needs reducing: the rule then answers 1 %, and the image comes
    // back 1 % smaller, redrawn upright at scale 1.
    const float p = GetSamplingSize(*height, *width, *requiredHeight, *requiredWidth);
    return graphics::Size{reduced(static_cast<float>(*width), p), reduced(static_cast<float>(*height), p)};
  };
  const auto image = graphics::loadImageFile(path, 1.0, [&](graphics::Size size) {
    return reducedSize(size).value_or(size);
  });
  if (!image) {
    const std::string failure = "Error loading to buffer" + Tag();
    setLastError(failure);
    throw ImgException(ImgException::LOAD_TO_BUFFER_ERROR, failure);
  }
  const auto fail = [&]() -> graphics::Image {
    reportError("Error Loading Image " + Tag(), Echo::lastLogInfo);
    throw ImgException(ImgException::CREATE_FILE_ERROR, "Error loading image " + Tag());
  };
  const auto size = reducedSize(image->size());
  if (!size) return fail();
  graphics::Image drawn = graphics::ImageRenderer(*size, {.scale = 1, .opaque = false})
                              .image([&](graphics::RendererContext& context) {
                                context.draw(*image, {{0, 0}, *size});
                              });
  if (drawn.empty()) return fail();
  return drawn;
}

graphics::Image ImgHelper::CompressAndGetThumbnail(std::string_view inputURI, std::string_view outputURI) {
  const PagePhotoResult compressed = compressPagePhoto(std::filesystem::path(inputURI), outputURI);
  if (compressed == PagePhotoResult::unreadable) {
    reportError("Error Loading Input Image " + Tag(), Echo::lastLogInfo);
    throw ImgException(ImgException::LOAD_TO_BUFFER_ERROR, "Error Loading Image " + Tag());
  }
  const std::string creationFailure = "Error Creating Image " + Tag();
  if (compressed == PagePhotoResult::notCompressed) {
    reportError(creationFailure, Echo::lastLogInfo);
    throw ImgException(ImgException::CREATE_FILE_ERROR, creationFailure);
  }
  const auto page = graphics::loadImageFile(std::filesystem::path(outputURI), 1.0, [this](graphics::Size size) {
    return thumbnailSize(size, kThumbnailSide, kThumbnailSide);
  });
  if (!page) {
    reportError(creationFailure, Echo::lastLogInfo);
    throw ImgException(ImgException::CREATE_FILE_ERROR, creationFailure);
  }
  try {
    return GetThumbnail(*page, kThumbnailSide, kThumbnailSide, false);
  } catch (const ImgException&) {
    const std::string failure = "Error creating thumbnail " + Tag();
    setLastError(failure);  // LastLogInfo keeps the thumbnail's own text
    throw ImgException(ImgException::BITMAP_RESIZE_ERROR, failure);
  }
}

}  // namespace dobrelant::services

namespace dobrelant::services::messages {

void addLoadingMessages(runtime::MessageTable& t) {
  using graphics::Image;
  t.add<std::optional<Image>(ImgHelper&, const std::string&, std::int64_t, std::int64_t, runtime::ErrorOut)>(
      "LoadImageWithInputURI:reqHeight:reqWidth:error:",
      [](ImgHelper& h, const std::string& path, std::int64_t height, std::int64_t width, runtime::ErrorOut error) {
        return resultOrError(error, [&] { return h.LoadImage(path, height, width); });
      });
  t.add<std::optional<Image>(ImgHelper&, const Image&, std::int32_t, std::int32_t, bool, runtime::ErrorOut)>(
      "GetThumbnail:::::", [](ImgHelper& h, const Image& image, std::int32_t height, std::int32_t width,
                              bool aspectRatio, runtime::ErrorOut error) {
        return resultOrError(error, [&] { return h.GetThumbnail(image, height, width, aspectRatio); });
      });
  t.add<std::optional<Image>(ImgHelper&, const std::string&, const std::string&, runtime::ErrorOut)>(
      "CompressAndGetThumbnail:outputURI:err:",
      [](ImgHelper& h, const std::string& input, const std::string& output, runtime::ErrorOut error) {
        return resultOrError(error, [&] { return h.CompressAndGetThumbnail(input, output); });
      });
}

}  // namespace dobrelant::services::messages
