#pragma once
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace dobrelant::graphics {

// Many cameras and webcams pad their files with zero bytes between two header segments or before
// the end-of-image marker. libjpeg skips them with the same "extraneous bytes" warning that bytes
// left over from a scan decoded out of step raise, yet they change no pixel. This watch keeps
// count of the zero bytes the source has handed over, so that a warning can tell the two apart.
// It holds no resources; it must outlive the decode it watches.
class JpegPaddingWatch {
 public:
  // Starts watching the source of `info`: call once the source is set, before the header is read.
  void watch(j_decompress_ptr info);

  // Whether the `skipped` bytes libjpeg reports having passed over just now, before a marker, were
  // zero bytes that the entropy decoder did not take for picture data.
  bool skippedOnlyPadding(j_decompress_ptr info, long skipped) const;

 private:
  static boolean fillWatched(j_decompress_ptr info);
  void passed(const JOCTET* begin, const JOCTET* end);

  boolean (*fill_)(j_decompress_ptr) = nullptr;
  const JOCTET* buffer_ = nullptr;  // the bytes the source handed over last
  std::size_t trailingMarkerBytes_ = 0;  // FF bytes that end everything handed over before `buffer_`
  std::size_t trailingZeros_ = 0;        // the zero bytes just before those
};

// Whether the warning that libjpeg emits through `info` says the picture's pixels are damaged:
// entropy-coded data missing, unreadable or out of step, which the decoder fills with grey or
// shifted colours. Bytes skipped before the first scan, and padding before the end-of-image
// marker (see JpegPaddingWatch, when one watches the source), are not damage.
bool isDamageWarning(j_common_ptr info);

}  // namespace dobrelant::graphics
