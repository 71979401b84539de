#pragma once
#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

namespace dobrelant::native {

// Rows per strip for pictures `width` pixels wide, so that a strip holds about `pixels` pixels
// (at least `minimumRows` rows): small enough that a strip's intermediate results stay in the
// core's cache between the steps that make and read them.
inline int stripRowsFor(int width, int pixels, int minimumRows = 1) {
  return std::max({minimumRows, 1, pixels / std::max(width, 1)});
}

// Runs `work(rows, scratch)` for consecutive strips of `stripRows` rows that cover [0, `rows`),
// strips in parallel on OpenCV's loops. Each parallel chunk makes one `Scratch` and passes it to
// every strip it runs, so the intermediate matrices are allocated once per chunk, not per strip.
template <typename Scratch, typename Work>
void forEachRowStrip(int rows, int stripRows, const Work& work) {
  const int strips = (rows + stripRows - 1) / stripRows;
  cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& chunk) {
    Scratch scratch;
    for (int strip = chunk.start; strip < chunk.end; ++strip) {
      const int first = strip * stripRows;
      work(cv::Range(first, std::min(rows, first + stripRows)), scratch);
    }
  });
}

}  // namespace dobrelant::native
