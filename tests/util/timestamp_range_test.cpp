// Dates beyond what a Timestamp holds are refused, not wrapped around.

#include <gtest/gtest.h>

#include "util/time.h"

namespace tesmora {
namespace {

TEST(TimestampRange, DatesOutsideTheRepresentableYearsAreRefused) {
  for (const char* text : {"2999-01-01T00:00:00+00:00", "2262-04-12T00:00:00Z", "1600-01-01T00:00:00Z",
                           "9999-12-31 23:59:59"}) {
    SCOPED_TRACE(text);
    auto t = parse_timestamp(text);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error(), std::string("invalid timestamp: ") + text);
  }
  for (const char* text : {"2262-04-10T00:00:00Z", "1678-01-01T00:00:00Z", "2200-06-01T12:00:00.5-02:00"}) {
    SCOPED_TRACE(text);
    auto t = parse_timestamp(text);
    ASSERT_TRUE(t.ok()) << t.error();
  }
  EXPECT_EQ(format_timestamp_json(parse_timestamp("2200-06-01T12:00:00.5-02:00").value()), "2200-06-01T14:00:00.500Z");
}

}  // namespace
}  // namespace tesmora
