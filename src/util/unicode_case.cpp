/*
 * Lowers UTF-8 text one code point at a time by way of UTF-32, and tells numeric code points, both
 * by searching tables sorted by code point.
 */
#include "util/unicode_case.h"

#include <algorithm>

#include "util/text.h"
#include "util/unicode_tables.h"

namespace tesmora {
namespace ut = unicode_tables;

namespace {

void append_lower(std::u32string& out, char32_t c) {
  const auto* special_end = ut::kLowerSpecial + ut::kLowerSpecialCount;
  // This table comes first because its `to` is a zero-terminated string that may hold several code
  // points, which a one-to-one mapping cannot.
  auto special = std::find_if(ut::kLowerSpecial, special_end, [&](const ut::SpecialLower& s) { return s.from == c; });
  if (special != special_end) {
    out += special->to;
    return;
  }
  const auto* end = ut::kLowerSimple + ut::kLowerSimpleCount;
  auto it = std::lower_bound(ut::kLowerSimple, end, c, [](const ut::CaseMapping& m, char32_t v) { return m.from < v; });
  out += (it != end && it->from == c) ? it->to : c;
}

}  // namespace

std::string to_lower_unicode(std::string_view text) {
  std::u32string lowered;
  for (char32_t c : to_u32(text)) append_lower(lowered, c);
  return to_utf8(lowered);
}

bool is_unicode_number(char32_t c) {
  const auto* end = ut::kNumberRanges + ut::kNumberRangeCount;
  auto it = std::upper_bound(ut::kNumberRanges, end, c, [](char32_t v, const ut::CodeRange& r) { return v < r.first; });
  // upper_bound finds the first range starting after `c`, so the one before it is the sole
  // candidate; here there is none to step back to.
  if (it == ut::kNumberRanges) return false;
  --it;
  return c >= it->first && c <= it->last;
}

}  // namespace tesmora
