#pragma once
#include <cstdint>

namespace dobrelant::screens {

// The pages added with the review screen's "add" since the session began: the review screen adds
// one per page and compares it with the page limit; every end of a session (finishing on the review
// screen, the camera screen's finishing control, the picker's cancel) sets it back to 0.
// Read and written on the main thread only.
extern std::int64_t capturedPageCount;

}  // namespace dobrelant::screens
