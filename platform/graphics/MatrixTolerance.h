#pragma once
#include <cmath>

namespace dobrelant::graphics {

// Cairo's matrices carry the rounding of the products that made them: a value this close to a
// whole number is taken as that number where it decides how a drawing is made.
inline constexpr double kMatrixTolerance = 1e-9;

inline bool isNearlyZero(double v) { return std::abs(v) < kMatrixTolerance; }
inline bool isNearlyWhole(double v) { return std::abs(v - std::round(v)) < kMatrixTolerance; }

}  // namespace dobrelant::graphics
