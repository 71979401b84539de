#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "platform/graphics/Image.h"

namespace dobrelant::graphics {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20;

}  // namespace

void* allocatePixelMemory(std::size_t bytes) {
  if (bytes < kHugePagesFrom) {
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
  }
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, rounded);
  if (memory == nullptr) throw std::bad_alloc();
  // Only advice: where huge pages are off, the buffer is served in ordinary pages.
  madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

void freePixelMemory(void* memory) noexcept { std::free(memory); }

}  // namespace dobrelant::graphics
