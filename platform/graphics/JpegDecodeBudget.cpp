#include "platform/graphics/JpegDecodeBudget.h"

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

}  // namespace dobrelant::graphics
