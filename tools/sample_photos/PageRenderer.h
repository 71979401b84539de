#pragma once
#include <opencv2/core.hpp>

#include "tools/sample_photos/Random.h"

namespace sample_photos {

// How the sheet looks: the paper's brightness range, and whether pictures cover much of it.
struct PageLook {
  double minPaper = 0.90;
  double maxPaper = 0.99;
  bool pictures = false;
};

// A printed A4 page (width : height = 1 : sqrt 2) of the given pixel width: an off-white sheet
// with a heading, paragraphs, a ruled table and a signature line, as 8-bit BGR.
cv::Mat renderPage(int pixelWidth, Random& random, const PageLook& look = {});

// Frees the font caches that Pango, Cairo and fontconfig keep for the life of the process, so a
// leak checker sees a clean exit. No page may be rendered afterwards.
void releaseFontCaches();

}  // namespace sample_photos
