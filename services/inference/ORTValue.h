#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "services/inference/OrtOwned.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::services {

// One runtime value (a tensor). A tensor made from bytes is built over a private copy of them,
// which the value owns and frees together with the tensor.
class ORTValue {
 public:
  // An empty value: no runtime value, no bytes.
  ORTValue() = default;
  // Takes over a runtime value; the handle it came in is left empty.
  explicit ORTValue(ort::Owned<OrtValue>&& value) : _internalValue(std::move(value)) {}

  // A CPU tensor of the runtime's element type over a copy of the bytes. nullopt when the copy
  // cannot be allocated, the runtime is not there, or the runtime refuses the tensor (negative
  // dimensions, a byte count that does not match the shape, an element type it does not take).
  static std::optional<ORTValue> initWithTensorData(std::span<const std::uint8_t> data, int elementType,
                                                    std::span<const std::int64_t> shape);

  ORTValue(ORTValue&&) noexcept = default;
  ORTValue& operator=(ORTValue&& other) noexcept;
  ORTValue(const ORTValue&) = delete;
  ORTValue& operator=(const ORTValue&) = delete;
  ~ORTValue();

  // Borrowed; null for an empty value.
  OrtValue* cxxValue() const { return _internalValue.get(); }

  // A copy of the tensor's bytes for 32-bit float, unsigned 8-bit, 32-bit and 64-bit integer
  // tensors; nullopt for an empty value, a value that is not a tensor, or another element type.
  std::optional<std::vector<std::uint8_t>> tensorData() const;

  // Releases the runtime value and then the bytes it was built over. Harmless when repeated.
  void releaseTensorMemory();

 private:
  ort::Owned<OrtValue> _internalValue;
  std::unique_ptr<std::uint8_t[]> _tensorBackingBuffer;
};

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
