/*
 * Scans JSON text in place and hands out views into it, without copying or decoding.
 * visit_json_members walks one object, stepping over each key with string_end and each value with
 * value_end; json_member ends that walk at the first match, and plain_json_string takes the quotes
 * off a value. The views stay valid only as long as the text they were cut from.
 */
#include "platform/linux/json_members.h"

#include <cstring>

namespace tesmora::platform::linux_backend {
namespace {

constexpr auto npos = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view t, std::size_t i) {
  while (i < t.size() && is_space(t[i])) ++i;
  return i;
}

// One past the closing quote of the string whose opening quote is t[i].
// The quotes are found with memchr: a string of megabytes is passed over
// at memory speed.
std::size_t string_end(std::string_view t, std::size_t i) {
  for (std::size_t at = i + 1; at < t.size();) {
    const void* hit = std::memchr(t.data() + at, '"', t.size() - at);
    if (!hit) return npos;
    const auto quote = static_cast<std::size_t>(static_cast<const char*>(hit) - t.data());
    // A quote is escaped when an odd number of backslashes stands right before it. In "a\"b" the
    // quote at 3 has one, so the search goes on to the quote at 5 and returns 6.
    std::size_t slashes = 0;
    while (quote - slashes - 1 > i && t[quote - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return quote + 1;
    at = quote + 1;
  }
  return npos;
}

// One past the end of the value that begins at t[i].
std::size_t value_end(std::string_view t, std::size_t i) {
  if (i >= t.size()) return npos;
  const char c = t[i];
  if (c == '"') return string_end(t, i);
  if (c == '{' || c == '[') {
    int depth = 0;
    for (std::size_t at = i; at < t.size();) {
      const char d = t[at];
      // Strings are passed over whole, so a brace inside one does not change the depth.
      if (d == '"') {
        at = string_end(t, at);
        if (at == npos) return npos;
        continue;
      }
      if (d == '{' || d == '[') {
        ++depth;
      } else if ((d == '}' || d == ']') && --depth == 0) {
        return at + 1;
      }
      ++at;
    }
    return npos;
  }
  std::size_t at = i;
  while (at < t.size() && !is_space(t[at]) && t[at] != ',' && t[at] != '}' && t[at] != ']') ++at;
  return at == i ? npos : at;
}

}  // namespace

bool visit_json_members(std::string_view text,
                        const std::function<bool(std::string_view key, std::string_view value)>& visit) {
  std::size_t i = skip_space(text, 0);
  if (i >= text.size() || text[i] != '{') return false;
  i = skip_space(text, i + 1);
  if (i < text.size() && text[i] == '}') return true;
  for (;;) {
    if (i >= text.size() || text[i] != '"') return false;
    const std::size_t key_end = string_end(text, i);
    if (key_end == npos) return false;
    // For {"id":7} i is 1 and key_end is 5, so the key is the 2 characters from 2 on.
    const std::string_view key = text.substr(i + 1, key_end - i - 2);
    i = skip_space(text, key_end);
    if (i >= text.size() || text[i] != ':') return false;
    i = skip_space(text, i + 1);
    const std::size_t end = value_end(text, i);
    if (end == npos) return false;
    // A stop asked for by visit counts as success; the text after it stays unchecked.
    if (!visit(key, text.substr(i, end - i))) return true;
    i = skip_space(text, end);
    if (i < text.size() && text[i] == ',') {
      i = skip_space(text, i + 1);
      continue;
    }
    return i < text.size() && text[i] == '}';
  }
}

std::optional<std::string_view> json_member(std::string_view text, std::string_view key) {
  std::optional<std::string_view> found;
  visit_json_members(text, [&](std::string_view k, std::string_view value) {
    // The first of duplicate keys wins, and keys are compared raw, with escapes undecoded.
    if (k != key) return true;
    found = value;
    return false;
  });
  return found;
}

std::optional<std::string_view> plain_json_string(std::string_view value) {
  // The size check keeps a lone quote from serving as both ends; "" gives an empty view, not none.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  const std::string_view inside = value.substr(1, value.size() - 2);
  if (std::memchr(inside.data(), '\\', inside.size())) return std::nullopt;
  return inside;
}

}  // namespace tesmora::platform::linux_backend
