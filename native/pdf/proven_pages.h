#pragma once
// JPEG pages known to be whole and to decode cleanly, by the exact version of their file, so that
// a page proven once (by a proof run ahead on another thread, or because this process has just
// written it with its own encoder) is not decoded a second time when it is added. Internal to the
// library: no caller outside it can declare a page proven, and a page changed in any way since its
// proof is another version and is decoded again.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/foundation/FileIdentity.h"

namespace dobrelant::native {

// The checksum of the content of the file open as `fd` when the file, as it is now, was proven;
// nullopt otherwise. Any thread.
std::optional<std::uint32_t> provenPageChecksum(int fd);

// Checks that the JPEG file at `path` is whole and decodes cleanly (unless it is proven as it is),
// and records it when it is and did not change while it was read. False when it is not proven
// (unreadable, damaged, changed, or changed so recently that a further write could leave its times
// as they are); adding it then decodes it and reports the refusal. True also for a proof that its
// add must still confirm by re-summing the content in a later tick than the file's last change.
// Any thread.
bool proveJpegPage(const char* path);

// Proves the pages of `paths` (null entries are passed over) on several threads and returns when
// every proof has ended. Which pages were proven shows only as pages that need no decoding when
// they are added; the others are decoded then and refused there, in their order.
void proveJpegPages(const char* const* paths, std::int32_t count);

// Records the file at `path` when it holds exactly `bytes`, which the caller's own JPEG encoder has
// just made. Any thread.
void recordPageWrittenByOurEncoder(const char* path, std::span<const std::uint8_t> bytes);

// The CRC-32 of every byte of the file open as `fd`, read without moving its offset; nullopt when
// it cannot be read. Any thread.
std::optional<std::uint32_t> fileContentChecksum(int fd);

}  // namespace dobrelant::native
