#pragma once

// Timestamps: UTC points in time with nanosecond resolution. In database
// columns they are RFC 3339 text with "+00:00"; in JSON they end in "Z". The
// fraction of a second is the shortest exact one of none, 3, 6 or 9 digits.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora {

// Nanoseconds in 64 bits reach only the years 1677 to 2262; times arrive
// from other machines and imports with any year RFC 3339 can write, so the
// count has 128 bits and holds 0000 to 9999 (a year 0001 time with a
// positive offset is in year 0000 UTC) to the nanosecond.
__extension__ typedef __int128 TimestampRep;
using TimestampDuration = std::chrono::duration<TimestampRep, std::nano>;
using Timestamp = std::chrono::time_point<std::chrono::system_clock, TimestampDuration>;

// RFC 3339 with the numeric zero offset: "2024-05-01T10:00:00.120+00:00".
std::string format_timestamp_db(Timestamp t);
// RFC 3339 ending in "Z": "2024-05-01T10:00:00.120Z".
std::string format_timestamp_json(Timestamp t);

// Reads RFC 3339 with any offset (converted to UTC) and SQLite's own
// "YYYY-MM-DD HH:MM:SS" form (taken as UTC), years 0000 to 9999.
Result<Timestamp> parse_timestamp(std::string_view text);

// Whole Unix seconds (floor).
int64_t unix_seconds(Timestamp t);
Timestamp from_unix_seconds(int64_t seconds);

}  // namespace tesmora
