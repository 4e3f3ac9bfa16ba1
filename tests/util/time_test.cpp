/*
 * Checks how a Timestamp is written and read, mostly around one instant: 1714557600 seconds after
 * the Unix epoch, which is 2024-05-01T10:00:00 UTC. Formatting covers the database and JSON forms,
 * parsing covers offsets and fractions, and malformed text must fail.
 */
#include "util/time.h"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using namespace std::chrono;

Timestamp at(int64_t secs, int64_t ns) { return Timestamp(seconds{secs} + nanoseconds{ns}); }

TEST(Timestamp, FormatsShortestExactFraction) {
  struct Case {
    // The fraction takes the fewest groups of three digits that hold it exactly: none for 0, .120
    // for 120'000'000, .120500 for 120'500'000, and nine digits for 1.
    int64_t ns;
    const char* db;
    const char* json;
  } cases[] = {
      {0, "2024-05-01T10:00:00+00:00", "2024-05-01T10:00:00Z"},
      {120'000'000, "2024-05-01T10:00:00.120+00:00", "2024-05-01T10:00:00.120Z"},
      {120'500'000, "2024-05-01T10:00:00.120500+00:00", "2024-05-01T10:00:00.120500Z"},
      {1, "2024-05-01T10:00:00.000000001+00:00", "2024-05-01T10:00:00.000000001Z"},
  };
  for (const auto& c : cases) {
    Timestamp t = at(1714557600, c.ns);
    EXPECT_EQ(format_timestamp_db(t), c.db);
    EXPECT_EQ(format_timestamp_json(t), c.json);
  }
}

TEST(Timestamp, ParsesOffsetsAndSqliteForm) {
  struct Case {
    const char* text;
    int64_t secs;
    int64_t ns;
  } cases[] = {
      {"2024-05-01T10:00:00Z", 1714557600, 0},
      {"2024-05-01T12:00:00+02:00", 1714557600, 0},
      {"2024-05-01T08:30:00-01:30", 1714557600, 0},
      {"2024-05-01 10:00:00", 1714557600, 0},
      {"2024-05-01T10:00:00.120+00:00", 1714557600, 120'000'000},
      {"2024-05-01T10:00:00.000000001Z", 1714557600, 1},
  };
  // An offset is taken away to reach UTC: 12:00 at +02:00 is 10:00, and 08:30 at -01:30 is also
  // 10:00. The form with a space and no offset is read as UTC.
  for (const auto& c : cases) {
    auto t = parse_timestamp(c.text);
    ASSERT_TRUE(t.ok()) << c.text;
    EXPECT_EQ(*t, at(c.secs, c.ns)) << c.text;
  }
}

TEST(Timestamp, RefusesMalformedText) {
  // An offset needs its colon, and text after a complete timestamp fails the whole parse.
  for (const char* text : {"", "2024-05-01", "2024-13-01T00:00:00Z", "2024-05-01T10:00:00+0200",
                           "2024-05-01T10:00:00Zjunk", "yesterday"}) {
    EXPECT_FALSE(parse_timestamp(text).ok()) << text;
  }
}

}  // namespace
}  // namespace tesmora
