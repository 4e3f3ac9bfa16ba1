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

using Timestamp = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// RFC 3339 with the numeric zero offset: "2024-05-01T10:00:00.120+00:00".
std::string format_timestamp_db(Timestamp t);
// RFC 3339 ending in "Z": "2024-05-01T10:00:00.120Z".
std::string format_timestamp_json(Timestamp t);

// Reads RFC 3339 with any offset (converted to UTC) and SQLite's own
// "YYYY-MM-DD HH:MM:SS" form (taken as UTC).
Result<Timestamp> parse_timestamp(std::string_view text);

// Whole Unix seconds (floor).
int64_t unix_seconds(Timestamp t);
Timestamp from_unix_seconds(int64_t seconds);

}  // namespace tesmora
