#pragma once
#include <filesystem>

namespace bench {

// Writes a photo-like JPEG (smooth light, paper-like texture and dark print, not a flat colour
// that would decode unrealistically fast) of the given size at quality 92.
bool writeSyntheticPhoto(const std::filesystem::path& path, int width = 4032, int height = 3024);

}  // namespace bench
