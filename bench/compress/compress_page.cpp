// compress_page make-photo <photo.jpg>   writes the synthetic 12-megapixel photo
// compress_page <photo.jpg> <page.JPEG>  decodes it and writes it as an A4 page at 200 dpi
// One run per process, so that /usr/bin/time measures the peak memory of exactly one page.
#include <cstdio>
#include <cstring>

#include "bench/compress/SyntheticPhoto.h"
#include "platform/graphics/ImageCodec.h"
#include "services/imghelper/ImgHelper.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make-photo") == 0) return bench::writeSyntheticPhoto(argv[2]) ? 0 : 1;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s make-photo <photo> | %s <photo> <page>\n", argv[0], argv[0]);
    return 2;
  }
  const auto photo = dobrelant::graphics::loadImageFile(argv[1]);
  if (!photo) return 1;
  return dobrelant::services::ImgHelper::shared().CompressToJPEG(*photo, argv[2]) ? 0 : 1;
}
