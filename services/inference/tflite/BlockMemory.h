#pragma once
#include <cstddef>

namespace dobrelant::tflite {

// Memory for the runner's buffers and for XNNPACK's. A first run at a large input (P-Net's stored
// 1280 x 960) touches a few hundred megabytes that the system has never handed out: activations and
// the convolutions' indirection buffers. Every fresh 4 KiB page costs a fault, and in a virtual
// machine a fault is dear, so blocks of 2 MiB and more are mapped on their own and marked for
// transparent huge pages, where one fault brings in 2 MiB. Blocks from 256 KiB up are mapped too, and
// released mappings are kept, up to kKeptBytes, for the next blocks of about their size: a model
// planned again for another input size then runs on memory that is already in. Smaller blocks come
// from the C heap.
//
// All functions may be called from any thread.

// Blocks from this size up are mapped, and kept for reuse once released.
inline constexpr size_t kMappedBlockBytes = size_t{256} << 10;
// Blocks from this size up are mapped in huge pages.
inline constexpr size_t kHugePageBytes = size_t{2} << 20;
// Released mappings kept for reuse at most; a larger one goes back to the system at once.
inline constexpr size_t kKeptBytes = size_t{64} << 20;

// A zero-filled block of `size` bytes whose address is a multiple of `alignment` (a power of two, at
// most 4096), or null when memory runs out.
void* allocateBlock(size_t size, size_t alignment);

// A block of `size` bytes with the contents of `block` up to the smaller of the two sizes, aligned as
// `block` was; `block` is released. Null `block` allocates with the default alignment. On failure the
// answer is null and `block` stays as it was.
void* reallocateBlock(void* block, size_t size);

// Releases a block of the two functions above; null is ignored.
void freeBlock(void* block);

// The alignment reallocateBlock gives a new block: enough for every vector width XNNPACK uses.
inline constexpr size_t kDefaultBlockAlignment = 64;

}  // namespace dobrelant::tflite
