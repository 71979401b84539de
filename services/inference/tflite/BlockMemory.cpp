#include "services/inference/tflite/BlockMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace dobrelant::tflite {
namespace {

// Kept just below every block's address, so that a release or a resize knows where the block came
// from and how large it is.
struct BlockHeader {
  void* base;            // what malloc or mmap gave
  size_t mappedBytes;    // 0 for a heap block
  size_t size;           // bytes the caller asked for
  size_t alignment;
};

constexpr size_t kMaxAlignment = 4096;
constexpr size_t kPageBytes = 4096;

struct Mapping {
  void* base = nullptr;
  size_t bytes = 0;
};

BlockHeader* headerOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

uintptr_t alignUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~(uintptr_t{alignment} - 1); }

std::optional<Mapping> mapPages(size_t bytes) {
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return std::nullopt;
  return Mapping{base, bytes};
}

// Whole huge pages, aligned to their size so that the system can back them with huge pages at all.
std::optional<Mapping> mapHugePages(size_t bytes) {
  const auto reserved = mapPages(bytes + kHugePageBytes);
  if (!reserved) return std::nullopt;
  const auto start = reinterpret_cast<uintptr_t>(reserved->base);
  const uintptr_t base = alignUp(start, kHugePageBytes);
  if (base > start) munmap(reserved->base, base - start);
  if (const uintptr_t end = base + bytes; end < start + reserved->bytes) {
    munmap(reinterpret_cast<void*>(end), start + reserved->bytes - end);
  }
  // Only advice: without huge pages the block still works, page by page.
  madvise(reinterpret_cast<void*>(base), bytes, MADV_HUGEPAGE);
  return Mapping{reinterpret_cast<void*>(base), bytes};
}

// Mappings released lately, kept for the next blocks of about their size. The face detector plans
// P-Net anew for every level of its image pyramid, and each plan releases its buffers and asks for
// others of much the same sizes: taking the released memory back spares faulting it in once more.
// Only a bounded amount is kept, so a model run once at a large size gives its memory back.
class MappingCache {
 public:
  // The smallest kept mapping of at least `bytes`, if one is no more than twice as large.
  std::optional<Mapping> take(size_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->bytes >= bytes && it->bytes <= 2 * bytes && (best == kept_.end() || it->bytes < best->bytes)) best = it;
    }
    if (best == kept_.end()) return std::nullopt;
    const Mapping found = *best;
    keptBytes_ -= found.bytes;
    kept_.erase(best);
    return found;
  }

  // Keeps `mapping`, releasing the oldest kept ones to stay within the bound; one larger than the
  // bound goes back to the system at once.
  void give(Mapping mapping) {
    std::vector<Mapping> released;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (mapping.bytes > kKeptBytes) {
        released.push_back(mapping);
      } else {
        kept_.push_back(mapping);
        keptBytes_ += mapping.bytes;
        while (keptBytes_ > kKeptBytes) {
          released.push_back(kept_.front());
          keptBytes_ -= kept_.front().bytes;
          kept_.erase(kept_.begin());
        }
      }
    }
    for (const Mapping& m : released) munmap(m.base, m.bytes);
  }

 private:
  std::mutex lock_;
  std::vector<Mapping> kept_;  // oldest first
  size_t keptBytes_ = 0;
};

// Never destroyed: blocks may still be released while the process's statics are torn down.
MappingCache& mappingCache() {
  static MappingCache& cache = *new MappingCache;
  return cache;
}

// The first `offset` bytes of the mapping hold the header.
void* mappedBlock(size_t size, size_t offset, size_t alignment) {
  const bool huge = offset + size >= kHugePageBytes;
  const size_t bytes = alignUp(offset + size, huge ? kHugePageBytes : kPageBytes);
  std::optional<Mapping> mapping = mappingCache().take(bytes);
  if (mapping) {
    std::memset(static_cast<char*>(mapping->base) + offset, 0, size);
  } else {
    mapping = huge ? mapHugePages(bytes) : mapPages(bytes);
    if (!mapping) return nullptr;
  }
  void* block = static_cast<char*>(mapping->base) + offset;
  *headerOf(block) = {mapping->base, mapping->bytes, size, alignment};
  return block;
}

void* heapBlock(size_t size, size_t alignment) {
  void* base = std::calloc(1, sizeof(BlockHeader) + alignment + size);
  if (!base) return nullptr;
  auto* block = reinterpret_cast<void*>(alignUp(reinterpret_cast<uintptr_t>(base) + sizeof(BlockHeader), alignment));
  *headerOf(block) = {base, 0, size, alignment};
  return block;
}

}  // namespace

void* allocateBlock(size_t size, size_t alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > kMaxAlignment) return nullptr;
  const size_t offset = alignUp(sizeof(BlockHeader), alignment);
  if (size > (SIZE_MAX >> 2)) return nullptr;
  return size + offset >= kMappedBlockBytes ? mappedBlock(size, offset, alignment) : heapBlock(size, alignment);
}

void* reallocateBlock(void* block, size_t size) {
  if (!block) return allocateBlock(size, kDefaultBlockAlignment);
  const BlockHeader old = *headerOf(block);
  void* moved = allocateBlock(size, old.alignment);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(size, old.size));
  freeBlock(block);
  return moved;
}

void freeBlock(void* block) {
  if (!block) return;
  const BlockHeader header = *headerOf(block);
  if (header.mappedBytes) {
    mappingCache().give({header.base, header.mappedBytes});
  } else {
    std::free(header.base);
  }
}

}  // namespace dobrelant::tflite
