#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/JpegRowReader.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/TempDir.h"

namespace dobrelant::graphics {
namespace {

using dobrelant::testing::ChildOutcome;
using dobrelant::testing::runBoundedChild;
using dobrelant::testing::TempDir;

// Far longer than any refusal takes; a reader that waits for a writer never gets there.
constexpr auto kDeadline = std::chrono::seconds(20);
constexpr std::size_t kChildMemory = std::size_t{1} << 30;

TEST(JpegFileSafety, AFifoGivenAsAPhotoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const auto fifo = dir / "photo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Road {
    const char* name;
    bool (*opens)(const std::filesystem::path&);
  };
  const Road roads[] = {
      {"row reader", [](const auto& path) { return JpegRowReader::openUpright(path, 1.0, {}) != nullptr; }},
      {"whole picture", [](const auto& path) { return loadImageFile(path).has_value(); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    const ChildOutcome outcome = runBoundedChild([&] { return road.opens(fifo) ? 1 : 0; }, kDeadline, kChildMemory);
    EXPECT_TRUE(outcome.exitedWith(0)) << describe(outcome);
  }
}

}  // namespace
}  // namespace dobrelant::graphics
