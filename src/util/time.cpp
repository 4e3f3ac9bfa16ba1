/*
 * Converts between 128-bit nanosecond timestamps and RFC 3339 text. Both formatters share one
 * routine and differ only in the suffix; the parser moves a cursor through the text, checks the
 * fields, then subtracts the offset to reach UTC.
 */
#include "util/time.h"

#include <fmt/format.h>

#include <cctype>

namespace tesmora {
namespace {

using namespace std::chrono;

std::string format_with_offset(Timestamp t, std::string_view offset) {
  // Rounds down, not toward zero, so times before 1970 keep a non-negative time of day: one
  // nanosecond before the epoch is 1969-12-31 23:59:59.999999999.
  auto day = floor<days>(t);
  year_month_day ymd{day};
  auto in_day = t - day;
  auto h = duration_cast<hours>(in_day);
  auto m = duration_cast<minutes>(in_day - h);
  auto s = duration_cast<seconds>(in_day - h - m);
  int64_t ns = (in_day - h - m - s).count();

  // Picks the shortest exact width: 120,000,000 ns gives ".120", while 1,500 ns needs all nine
  // digits, ".000001500".
  std::string frac;
  if (ns != 0) {
    if (ns % 1'000'000 == 0) {
      frac = fmt::format(".{:03}", ns / 1'000'000);
    } else if (ns % 1'000 == 0) {
      frac = fmt::format(".{:06}", ns / 1'000);
    } else {
      frac = fmt::format(".{:09}", ns);
    }
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), h.count(), m.count(),
                     s.count(), frac, offset);
}

struct Cursor {
  std::string_view s;
  size_t i = 0;
  // Reads exactly n digits; on failure neither the position nor `out` changes.
  bool digits(size_t n, int& out) {
    if (i + n > s.size()) return false;
    int v = 0;
    for (size_t k = 0; k < n; ++k) {
      char c = s[i + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i += n;
    out = v;
    return true;
  }
  bool lit(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool done() const { return i == s.size(); }
};

}  // namespace

std::string format_timestamp_db(Timestamp t) { return format_with_offset(t, "+00:00"); }
std::string format_timestamp_json(Timestamp t) { return format_with_offset(t, "Z"); }

Result<Timestamp> parse_timestamp(std::string_view text) {
  auto bad = [&] { return err(fmt::format("invalid timestamp: {}", text)); };
  Cursor c{text};
  int y, mo, d, h, mi, s;
  if (!c.digits(4, y) || !c.lit('-') || !c.digits(2, mo) || !c.lit('-') || !c.digits(2, d)) return bad();
  if (!(c.lit('T') || c.lit('t') || c.lit(' '))) return bad();
  if (!c.digits(2, h) || !c.lit(':') || !c.digits(2, mi) || !c.lit(':') || !c.digits(2, s)) return bad();
  year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return bad();

  int64_t ns = 0;
  if (c.lit('.')) {
    size_t start = c.i;
    // The weight of the first fraction digit in nanoseconds: ".12" adds 100,000,000 and
    // 20,000,000. After nine digits the scale is 0, so further digits are accepted but dropped.
    int64_t scale = 100'000'000;
    while (c.i < text.size() && std::isdigit(static_cast<unsigned char>(text[c.i]))) {
      ns += (text[c.i] - '0') * scale;
      scale /= 10;
      ++c.i;
    }
    if (c.i == start) return bad();
  }

  int64_t offset_minutes = 0;
  if (c.done()) {
    // SQLite's own "YYYY-MM-DD HH:MM:SS" carries no offset: it is UTC.
  } else if (c.lit('Z') || c.lit('z')) {
  } else {
    int sign = c.lit('+') ? 1 : (c.lit('-') ? -1 : 0);
    int oh, om;
    if (sign == 0 || !c.digits(2, oh) || !c.lit(':') || !c.digits(2, om) || oh > 23 || om > 59) return bad();
    // Local time is ahead of UTC for a positive offset, hence the subtraction below: "+02:00"
    // gives 120 minutes, and 10:00 becomes 08:00 UTC.
    offset_minutes = sign * (oh * 60 + om);
  }
  // Anything left after the offset makes the whole text invalid.
  if (!c.done()) return bad();

  // A leap second (":60") is folded into the next second, as most readers do.
  const int64_t secs =
      int64_t{sys_days{ymd}.time_since_epoch().count()} * 86400 + h * 3600 + mi * 60 + s - offset_minutes * 60;
  // Widens to 128 bits before multiplying, since the nanoseconds of distant years overflow 64.
  return Timestamp(TimestampDuration(TimestampRep{secs} * 1'000'000'000 + ns));
}

// Floor keeps times before 1970 consistent: half a second before the epoch is -1, not 0.
int64_t unix_seconds(Timestamp t) { return floor<seconds>(t).time_since_epoch().count(); }

Timestamp from_unix_seconds(int64_t s) { return Timestamp(seconds{s}); }

}  // namespace tesmora
