#include "bench/compress/SyntheticPhoto.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>

#include "platform/graphics/ImageCodec.h"

namespace bench {

bool writeSyntheticPhoto(const std::filesystem::path& path, int width, int height) {
  auto bitmap = std::make_shared<dobrelant::graphics::Bitmap>(width, height);
  std::mt19937 random(42);
  std::uniform_int_distribution<int> grain(-12, 12);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->row(y);
    const bool printLine = (y / 40) % 3 == 0;
    for (int x = 0; x < width; ++x) {
      const int light = 150 + 80 * x / width + 20 * y / height;
      const bool ink = printLine && (x / 17) % 5 != 0 && x > width / 8 && x < width * 7 / 8;
      const int value = (ink ? 40 : light) + grain(random);
      const auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[x * 4 + 0] = clamp(value - 10);
      row[x * 4 + 1] = clamp(value);
      row[x * 4 + 2] = clamp(value + 8);
      row[x * 4 + 3] = 255;
    }
  }
  const auto jpeg = dobrelant::graphics::encodeJPEG(dobrelant::graphics::Image(std::move(bitmap)), 0.92);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  return !jpeg.empty() && out.good();
}

}  // namespace bench
