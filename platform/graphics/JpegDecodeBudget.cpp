#include "platform/graphics/JpegDecodeBudget.h"

#include <sys/stat.h>

namespace dobrelant::graphics {
namespace {

std::uint64_t roundedUp(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; }

}  // namespace

std::uint64_t jpegWholePictureBytes(const jpeg_decompress_struct& info) {
  // libjpeg's coefficient store: every component's blocks, rounded up to whole units, as
  // jdcoefct.c asks for them.
  auto& header = const_cast<jpeg_decompress_struct&>(info);  // libjpeg's query only reads it
  if (!jpeg_has_multiple_scans(&header) && !info.buffered_image) return 0;
  std::uint64_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    bytes += roundedUp(component.width_in_blocks, static_cast<std::uint64_t>(component.h_samp_factor)) *
             roundedUp(component.height_in_blocks, static_cast<std::uint64_t>(component.v_samp_factor)) *
             sizeof(JBLOCK);
  }
  return bytes;
}

bool jpegFileCanHoldPicture(const jpeg_decompress_struct& info, std::uint64_t fileBytes) {
  // A scan codes at least the component's own blocks (an interleaved one pads them to whole units).
  std::uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) {
    blocks += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
  }
  return blocks <= fileBytes * 8;
}

bool fitsJpegDecodeBudget(const jpeg_decompress_struct& info, std::uint64_t fileBytes) {
  const std::uint64_t pixelBytes = std::uint64_t{info.image_width} * info.image_height * 4;
  return jpegWholePictureBytes(info) + pixelBytes <= kJpegUnprovenBytes || jpegFileCanHoldPicture(info, fileBytes);
}

std::uint64_t jpegFileBytes(std::FILE* file) {
  struct stat status {};
  const int descriptor = file != nullptr ? ::fileno(file) : -1;
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace dobrelant::graphics
