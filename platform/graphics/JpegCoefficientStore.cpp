#include "platform/graphics/JpegCoefficientStore.h"

#include "platform/graphics/JpegScanData.h"

namespace dobrelant::graphics {
namespace {

std::uint64_t roundedUp(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; }

// A scan codes at least the component's own blocks (an interleaved one pads them to whole units).
std::uint64_t blockCount(const jpeg_decompress_struct& info) {
  std::uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) {
    blocks += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
  }
  return blocks;
}

}  // namespace

std::uint64_t jpegCoefficientBytes(const jpeg_decompress_struct& info) {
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

bool mayHoldJpegCoefficients(const jpeg_decompress_struct& info, const JpegSource& source) {
  if (jpegCoefficientBytes(info) <= kJpegCoefficientsWithoutProof) return true;
  if (info.arith_code) return false;
  // Counted only as far as the proof needs, so a sound photo's data is not read twice.
  const std::uint64_t needed = (blockCount(info) + 7) / 8;
  return countJpegScanBytes(source, needed) >= needed;
}

}  // namespace dobrelant::graphics
