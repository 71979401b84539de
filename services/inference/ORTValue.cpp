#include "services/inference/ORTValue.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/foundation/Console.h"
#include "services/inference/OrtFailure.h"

namespace dobrelant::services {
namespace {

using namespace ort;

// Bytes per element of the element types a tensor can be built from raw bytes of.
std::optional<std::size_t> elementSize(int elementType) {
  switch (elementType) {
    case elementUint8: case elementInt8: case elementBool: return 1;
    case elementUint16: case elementInt16: case elementFloat16: return 2;
    case elementFloat: case elementInt32: return 4;
    case elementInt64: case elementDouble: return 8;
    default: return std::nullopt;
  }
}

// The element types whose bytes tensorData hands out.
std::optional<std::size_t> readableElementSize(int elementType) {
  switch (elementType) {
    case elementFloat: case elementUint8: case elementInt32: case elementInt64: return elementSize(elementType);
    default: return std::nullopt;
  }
}

// The byte count a shape of that element type needs, if the shape is valid and the count fits.
std::optional<std::size_t> byteCount(std::span<const std::int64_t> shape, std::size_t bytesPerElement) {
  std::size_t total = bytesPerElement;
  for (std::int64_t dimension : shape) {
    if (dimension < 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(dimension);
    if (size != 0 && total > std::numeric_limits<std::size_t>::max() / size) return std::nullopt;
    total *= static_cast<std::size_t>(size);
  }
  return total;
}

}  // namespace

std::optional<ORTValue> ORTValue::initWithTensorData(std::span<const std::uint8_t> data, int elementType,
                                                     std::span<const std::int64_t> shape) {
  const auto size = elementSize(elementType);
  if (!size || byteCount(shape, *size) != data.size()) return std::nullopt;
  try {
    const RuntimeUse use;
    const Api& entries = api();
    OrtMemoryInfo* rawInfo = nullptr;
    check(entries.CreateCpuMemoryInfo(deviceAllocator, memTypeDefault, &rawInfo));
    Owned<OrtMemoryInfo> memoryInfo(rawInfo);

    ORTValue value;
    // At least one byte, so an empty tensor still has a distinct buffer to point at.
    value._tensorBackingBuffer.reset(new (std::nothrow) std::uint8_t[data.empty() ? 1 : data.size()]);
    if (!value._tensorBackingBuffer) return std::nullopt;
    if (!data.empty()) std::memcpy(value._tensorBackingBuffer.get(), data.data(), data.size());

    OrtValue* tensor = nullptr;
    check(entries.CreateTensorWithDataAsOrtValue(memoryInfo.get(), value._tensorBackingBuffer.get(), data.size(),
                                                 shape.data(), shape.size(), static_cast<ElementType>(elementType),
                                                 &tensor));
    value._internalValue.reset(tensor);
    return value;
  } catch (const OrtFailure&) {
    return std::nullopt;
  }
}

ORTValue& ORTValue::operator=(ORTValue&& other) noexcept {
  if (this != &other) {
    releaseTensorMemory();
    _internalValue = std::move(other._internalValue);
    _tensorBackingBuffer = std::move(other._tensorBackingBuffer);
  }
  return *this;
}

ORTValue::~ORTValue() { releaseTensorMemory(); }

void ORTValue::releaseTensorMemory() {
  // The tensor points into the buffer, so it goes first.
  _internalValue.reset();
  _tensorBackingBuffer.reset();
}

std::optional<std::vector<std::uint8_t>> ORTValue::tensorData() const {
  if (!_internalValue) return std::nullopt;
  ElementType type{};
  try {
    const RuntimeUse use;
    const Api& entries = api();
    int isTensor = 0;
    check(entries.IsTensor(_internalValue.get(), &isTensor));
    if (isTensor == 0) return std::nullopt;

    OrtTensorTypeAndShapeInfo* rawInfo = nullptr;
    check(entries.GetTensorTypeAndShape(_internalValue.get(), &rawInfo));
    Owned<OrtTensorTypeAndShapeInfo> info(rawInfo);
    std::size_t count = 0;
    check(entries.GetTensorShapeElementCount(info.get(), &count));
    check(entries.GetTensorElementType(info.get(), &type));

    if (const auto size = readableElementSize(type)) {
      void* bytes = nullptr;
      check(entries.GetTensorMutableData(_internalValue.get(), &bytes));
      const auto* first = static_cast<const std::uint8_t*>(bytes);
      if (count == 0) return std::vector<std::uint8_t>{};
      return std::vector<std::uint8_t>(first, first + count * *size);
    }
  } catch (const OrtFailure&) {
    return std::nullopt;
  }
  // Printed once the runtime's work is done: a console sink is the host's code.
  foundation::consoleLine("Unsupported tensor element type: " + std::to_string(static_cast<int>(type)));
  return std::nullopt;
}

}  // namespace dobrelant::services
