/*
 * Parses version text into three numbers and a list of pre-release identifiers, and orders two
 * such values. The parser works from the back: it cuts off build metadata, then the pre-release
 * part, and what remains must be the three numbers. The comparison relies on the parser's refusal
 * of leading zeros, because it orders numeric identifiers by length and then by text.
 */
#include "updater/version.h"

#include <charconv>

#include <fmt/format.h>

#include "util/text.h"

namespace tesmora::updater {
namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Refuses "" and "01"; a number above 64 bits, such as 18446744073709551616, fails in from_chars.
bool read_number(std::string_view s, uint64_t& out) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return !(is_digits(s) && s.size() > 1 && s[0] == '0');
}

// The parts are views into `s`. Empty parts are kept, so "1..2" gives three and "" gives one; the
// callers' checks then refuse them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  std::string_view s = trim_unicode_whitespace(text);
  auto refused = [&] { return err(fmt::format("Not a version: {}", text)); };
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  Version v;
  v.text = std::string(s);
  // Cut before the hyphen is looked for, since metadata may hold one: "1.0.0+a-b" has no
  // pre-release.
  if (auto plus = s.find('+'); plus != std::string_view::npos) {
    for (auto part : split(s.substr(plus + 1), '.')) {
      // The second test admits numbers with leading zeros, such as "007", which are_identifier
      // refuses.
      if (!is_identifier(part) && !is_digits(part)) return refused();
    }
    s = s.substr(0, plus);
  }
  // Only the first hyphen separates: "1.0.0-x-y" has the single identifier "x-y".
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    for (auto part : split(s.substr(dash + 1), '.')) {
      if (!is_identifier(part)) return refused();
      v.pre_release.emplace_back(part);
    }
    s = s.substr(0, dash);
  }
  auto numbers = split(s, '.');
  if (numbers.size() != 3 || !read_number(numbers[0], v.major) || !read_number(numbers[1], v.minor) ||
      !read_number(numbers[2], v.patch)) {
    return refused();
  }
  return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release outranks any of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) return b.pre_release.size() <=> a.pre_release.size();
  for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i) {
    const auto& x = a.pre_release[i];
    const auto& y = b.pre_release[i];
    const bool xn = is_digits(x), yn = is_digits(y);
    if (xn && yn) {
      if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros: longer is larger
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;  // numbers sort first
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // All shared identifiers are equal here, so the longer list is greater: "beta" sorts before
  // "beta.2".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace tesmora::updater
