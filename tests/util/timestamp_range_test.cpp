// Every time of the years RFC 3339 writes is held exactly: such values
// arrive from other machines and imports, and one of them must not fail a
// whole list.

#include <gtest/gtest.h>

#include "util/time.h"

namespace tesmora {
namespace {

TEST(TimestampRange, EveryYearFrom0001To9999RoundTripsToTheNanosecond) {
  struct Row {
    const char* text;
    const char* json;
  };
  // A signed 64-bit count of nanoseconds from 1970 ends on 2262-04-11, so the 2262 row lies just
  // past it. Half past midnight on 0001-01-01 at +01:00 falls in the year 0000 once moved to UTC,
  // and must still be written.
  for (const Row& row : {
           Row{"9999-12-31T23:59:59.999999999+00:00", "9999-12-31T23:59:59.999999999Z"},
           Row{"9999-12-31 23:59:59", "9999-12-31T23:59:59Z"},
           Row{"2999-01-01T00:00:00+00:00", "2999-01-01T00:00:00Z"},
           Row{"2262-04-12T00:00:00.000000001Z", "2262-04-12T00:00:00.000000001Z"},
           Row{"1600-01-01T00:00:00Z", "1600-01-01T00:00:00Z"},
           Row{"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
           Row{"0001-01-01T00:30:00+01:00", "0000-12-31T23:30:00Z"},
           Row{"2200-06-01T12:00:00.5-02:00", "2200-06-01T14:00:00.500Z"},
       }) {
    SCOPED_TRACE(row.text);
    auto t = parse_timestamp(row.text);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(format_timestamp_json(*t), row.json);
    // The database form must parse back to the same instant, for the year 0000 as well.
    EXPECT_EQ(parse_timestamp(format_timestamp_db(*t)).value(), *t);
  }
}

TEST(TimestampRange, FarTimesCompareAndMeasureAsFarTimes) {
  const Timestamp now = parse_timestamp("2026-12-16T10:00:00Z").value();
  const Timestamp far = parse_timestamp("9999-12-31T23:59:59Z").value();
  const Timestamp early = parse_timestamp("0001-01-01T00:00:00Z").value();
  EXPECT_LT(now, far);
  EXPECT_LT(early, now);
  EXPECT_GT(far + std::chrono::hours(1), far);
  // The gap is 2,912,093 days and 13:59:59; the cast drops the unfinished hour, giving 2,912,093 *
  // 24 + 13 = 69,890,245. In nanoseconds that is about 2.5e20, more than 64 bits hold.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::hours>(far - now).count(), 69'890'245);
  EXPECT_EQ(unix_seconds(far), 253'402'300'799);
  // Times before 1970 count below zero: 719,162 days of 86,400 seconds.
  EXPECT_EQ(unix_seconds(early), -62'135'596'800);
}

}  // namespace
}  // namespace tesmora
