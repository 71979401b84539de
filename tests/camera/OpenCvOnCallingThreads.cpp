// Built into the camera screen tests under ThreadSanitizer only. OpenCV hands its parallel loops to
// TBB's worker threads inside the uninstrumented TBB library, so the sanitizer sees no order
// between a loop body's writes and the caller's later reads and reports (or, suppressed, spends
// minutes matching) a race on every row. Run the loops on the thread that calls them instead: the
// sanitizer then sees every access of our loop bodies on a thread it follows.
#include <opencv2/core/utility.hpp>

namespace {

const bool openCvLoopsOnCallingThreads = [] {
  cv::setNumThreads(0);
  return true;
}();

}  // namespace
