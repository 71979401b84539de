// compress_page make-photo <photo.jpg> [width height]  writes a synthetic photo (12 MP by default)
// compress_page <photo.jpg> <page.JPEG>                 writes it as an A4 page at 200 dpi
// compress_page whole <photo.jpg> <page.JPEG>           the same from the whole decoded photo, as
//                                                       pages were made before decoding shrunk
// The page road is the one a host's photo file takes: decoded with only the pixels the page
// needs and drawn onto the page as its rows arrive, as CompressToJPEG draws it. One run per
// process, so that /usr/bin/time measures the peak memory of exactly one page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/compress/SyntheticPhoto.h"
#include "platform/graphics/ImageCodec.h"
#include "services/imghelper/ImgHelper.h"

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "make-photo") == 0) {
    if (argc == 3) return bench::writeSyntheticPhoto(argv[2]) ? 0 : 1;
    return bench::writeSyntheticPhoto(argv[2], std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
  }
  auto& helper = dobrelant::services::ImgHelper::shared();
  if (argc == 4 && std::strcmp(argv[1], "whole") == 0) {
    const auto photo = dobrelant::graphics::loadImageFile(argv[2]);
    return photo && helper.CompressToJPEG(*photo, argv[3]) ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s make-photo <photo> [width height] | [whole] <photo> <page>\n", argv[0]);
    return 2;
  }
  return helper.compressPagePhoto(argv[1], argv[2]) == dobrelant::services::ImgHelper::PagePhotoResult::written ? 0 : 1;
}
