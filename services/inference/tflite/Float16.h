#pragma once
#include <cstdint>

namespace dobrelant::tflite {

// IEEE 754 half precision to single precision; exact for every value, subnormals and NaN included.
float widenFloat16(uint16_t half);

}  // namespace dobrelant::tflite
