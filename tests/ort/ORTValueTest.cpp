#include "services/inference/ORTValue.h"

#include <gtest/gtest.h>

#include <array>

namespace dobrelant::services {
namespace {

std::vector<std::uint8_t> numbered(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  return bytes;
}

TEST(ORTValue, TensorsOfTheFourReadableTypesGiveTheirBytesBack) {
  constexpr std::array<std::int64_t, 3> shape{2, 1, 3};
  struct Case {
    int elementType;
    std::size_t elementSize;
  } cases[] = {{1, 4}, {2, 1}, {6, 4}, {7, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elementType);
    const auto bytes = numbered(6 * c.elementSize);
    auto value = ORTValue::initWithTensorData(bytes, c.elementType, shape);
    ASSERT_TRUE(value);
    EXPECT_NE(value->cxxValue(), nullptr);
    EXPECT_EQ(value->tensorData(), bytes);
  }
}

TEST(ORTValue, TheTensorIsBuiltOverItsOwnCopy) {
  auto bytes = numbered(8);
  constexpr std::array<std::int64_t, 1> shape{2};
  auto value = ORTValue::initWithTensorData(bytes, 1, shape);
  ASSERT_TRUE(value);
  const auto original = bytes;
  bytes.assign(bytes.size(), 0);
  EXPECT_EQ(value->tensorData(), original);
}

TEST(ORTValue, OtherElementTypesAreNotReadAndSaySo) {
  constexpr std::array<std::int64_t, 1> shape{4};
  auto halfFloats = ORTValue::initWithTensorData(numbered(8), 10, shape);
  ASSERT_TRUE(halfFloats);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(halfFloats->tensorData());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unsupported tensor element type: 10\n");
}

TEST(ORTValue, InconsistentTensorsAreRefused) {
  constexpr std::array<std::int64_t, 2> twoByTwo{2, 2};
  constexpr std::array<std::int64_t, 2> negative{-1, 4};
  constexpr std::array<std::int64_t, 2> huge{INT64_MAX, 4};
  EXPECT_FALSE(ORTValue::initWithTensorData(numbered(15), 1, twoByTwo));   // one byte short
  EXPECT_FALSE(ORTValue::initWithTensorData(numbered(17), 1, twoByTwo));   // one byte over
  EXPECT_FALSE(ORTValue::initWithTensorData(numbered(16), 1, negative));
  EXPECT_FALSE(ORTValue::initWithTensorData(numbered(16), 1, huge));
  EXPECT_FALSE(ORTValue::initWithTensorData(numbered(16), 8, twoByTwo));   // strings are not raw bytes
  EXPECT_FALSE(ORTValue::initWithTensorData(numbered(16), 99, twoByTwo));  // no such type
}

TEST(ORTValue, ReleasedAndEmptyValuesHoldNothing) {
  constexpr std::array<std::int64_t, 1> shape{4};
  auto value = ORTValue::initWithTensorData(numbered(16), 1, shape);
  ASSERT_TRUE(value);
  value->releaseTensorMemory();
  EXPECT_EQ(value->cxxValue(), nullptr);
  EXPECT_FALSE(value->tensorData());
  value->releaseTensorMemory();

  ORTValue empty;
  EXPECT_EQ(empty.cxxValue(), nullptr);
  EXPECT_FALSE(empty.tensorData());
}

TEST(ORTValue, MovingHandsOverTheTensor) {
  constexpr std::array<std::int64_t, 1> shape{4};
  auto value = ORTValue::initWithTensorData(numbered(16), 1, shape);
  ASSERT_TRUE(value);
  ORTValue moved(std::move(*value));
  EXPECT_EQ(value->cxxValue(), nullptr);
  EXPECT_EQ(moved.tensorData(), numbered(16));
  ORTValue assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.tensorData(), numbered(16));
}

}  // namespace
}  // namespace dobrelant::services
