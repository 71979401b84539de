#include <gtest/gtest.h>

#include <cstdint>

#include "platform/runtime/IntegerArguments.h"
#include "platform/runtime/MessageTable.h"

namespace dobrelant::runtime {
namespace {

struct Counter {
  std::int64_t value = 0;
};

MessageTable counterMessages() {
  MessageTable table;
  table.add<void(Counter&, std::int64_t)>("addValue:", [](Counter& c, std::int64_t n) { c.value += n; });
  table.add<std::int64_t(Counter&)>("value", [](Counter& c) { return c.value; });
  table.add<bool(Counter&, ErrorOut)>("fail:", [](Counter&, ErrorOut error) {
    if (error != nullptr) *error = {"Counter", -7, "refused"};
    return false;
  });
  return table;
}

TEST(MessageTableTest, FindsEntriesByNameAndCallsThemOnTheReceiver) {
  const MessageTable table = counterMessages();
  Counter counter;
  const auto* add = table.find<void(Counter&, std::int64_t)>("addValue:");
  const auto* value = table.find<std::int64_t(Counter&)>("value");
  ASSERT_NE(add, nullptr);
  ASSERT_NE(value, nullptr);
  (*add)(counter, 5);
  (*add)(counter, -2);
  EXPECT_EQ((*value)(counter), 3);
}

TEST(MessageTableTest, UnknownNameOrOtherSignatureGivesNothing) {
  const MessageTable table = counterMessages();
  EXPECT_EQ(table.find<std::int64_t(Counter&)>("missing"), nullptr);
  EXPECT_EQ(table.find<void(Counter&, int)>("addValue:"), nullptr);
  EXPECT_EQ(table.find<double(Counter&)>("value"), nullptr);
  EXPECT_TRUE(table.responds("value"));
  EXPECT_FALSE(table.responds("Value"));
  EXPECT_EQ(table.names(), (std::vector<std::string>{"addValue:", "fail:", "value"}));
}

TEST(MessageTableTest, ErrorOutParameterIsFilledOnlyWhenGiven) {
  const MessageTable table = counterMessages();
  Counter counter;
  const auto* fail = table.find<bool(Counter&, ErrorOut)>("fail:");
  ASSERT_NE(fail, nullptr);
  EXPECT_FALSE((*fail)(counter, nullptr));
  foundation::PlatformError error;
  EXPECT_FALSE((*fail)(counter, &error));
  EXPECT_EQ(error.code, -7);
  EXPECT_EQ(error.description, "refused");
}

TEST(MessageTableTest, IntegersBeyond32BitsAreRefusedNotCutDown) {
  EXPECT_EQ(narrowTo32(5), 5);
  EXPECT_EQ(narrowTo32(-2147483648LL), -2147483648LL);
  EXPECT_EQ(narrowTo32(4294967297LL), std::nullopt);  // would wrap to 1
  EXPECT_EQ(narrowTo32(-2147483649LL), std::nullopt);
}

}  // namespace
}  // namespace dobrelant::runtime
