#pragma once
#include <cstdint>
#include <random>

namespace sample_photos {

// Seeded randomness that gives the same photos on every machine: std::mt19937's output sequence
// is fixed by the standard, while the library's distributions are not, so values are drawn here.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  // Uniform in [low, high).
  double uniform(double low, double high) { return low + (high - low) * (engine_() / 4294967296.0); }
  // Uniform integer in [low, high].
  int integer(int low, int high) { return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1)); }
  bool chance(double probability) { return uniform(0, 1) < probability; }
  std::uint32_t next() { return engine_(); }

 private:
  std::mt19937 engine_;
};

}  // namespace sample_photos
