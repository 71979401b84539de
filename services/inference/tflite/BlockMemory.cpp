#include "services/inference/tflite/BlockMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

BlockHeader* headerOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

uintptr_t alignUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~(uintptr_t{alignment} - 1); }

// Maps whole huge pages, aligned to their size so that the system can back them with huge pages at
// all; the first `offset` bytes hold the header.
void* mapBlock(size_t size, size_t offset, size_t alignment) {
  const size_t mapped = alignUp(offset + size, kHugePageBytes);
  const size_t reserved = mapped + kHugePageBytes;
  void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t base = alignUp(start, kHugePageBytes);
  if (base > start) munmap(raw, base - start);
  if (const uintptr_t end = base + mapped; end < start + reserved) {
    munmap(reinterpret_cast<void*>(end), start + reserved - end);
  }
  // Only advice: without huge pages the block still works, page by page.
  madvise(reinterpret_cast<void*>(base), mapped, MADV_HUGEPAGE);
  auto* block = reinterpret_cast<void*>(base + offset);
  *headerOf(block) = {reinterpret_cast<void*>(base), mapped, size, alignment};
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
  return size + offset >= kHugePageBytes ? mapBlock(size, offset, alignment) : heapBlock(size, alignment);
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
    munmap(header.base, header.mappedBytes);
  } else {
    std::free(header.base);
  }
}

}  // namespace dobrelant::tflite
