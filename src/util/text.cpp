/*
 * Decodes, encodes and cuts UTF-8 by scalar value. The readers walk a string by calling
 * decode_utf8() until the position reaches the end; since each call advances by at least one byte,
 * even on invalid input, these loops end. An invalid byte counts as one character that is not
 * whitespace.
 */
#include "util/text.h"

namespace tesmora {

bool is_unicode_whitespace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

// Needs pos < s.size(), as the first byte is read unchecked. The lead byte gives the length and
// top bits, and each continuation byte adds six: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
// 0xE9. A failure skips one byte only, so in E2 82 41 the first two bytes fail separately and the
// 'A' is still read.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  std::size_t len;
  char32_t cp;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return std::nullopt;
  }
  if (pos + len > s.size()) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char b = byte(pos + k);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by length, the smallest value that needs it. This rejects overlong forms such as C0
  // 80, which would decode to 0; surrogates and values above 0x10FFFF fail too.
  static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += len;
  return cp;
}

// Expects a scalar value and checks nothing: a surrogate would come out as three bytes that
// decode_utf8() refuses.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (!decode_utf8(s, pos)) return false;
  }
  return true;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) out += decode_utf8(s, pos).value_or(U'\uFFFD');
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0, pos = 0;
  while (pos < s.size()) {
    decode_utf8(s, pos);
    ++n;
  }
  return n;
}

// Stops only between decoded steps, so a valid sequence is never split; a string with fewer
// scalars comes back whole.
std::string utf8_prefix(std::string_view s, std::size_t scalars) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < scalars && pos < s.size(); ++n) decode_utf8(s, pos);
  return std::string(s.substr(0, pos));
}

std::string_view trim_unicode_whitespace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    auto c = decode_utf8(s, next);
    if (!c || !is_unicode_whitespace(*c)) break;
    begin = next;
  }
  // Scanning runs forward only, with `end` kept just past the last character that is not
  // whitespace. For all-whitespace input it stays at `begin` and the result is empty. The result
  // views the caller's bytes.
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < s.size()) {
    auto c = decode_utf8(s, pos);
    if (!c || !is_unicode_whitespace(*c)) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string> split_unicode_whitespace(std::string_view s) {
  std::vector<std::string> pieces;
  std::string current;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t start = pos;
    auto c = decode_utf8(s, pos);
    if (c && is_unicode_whitespace(*c)) {
      if (!current.empty()) pieces.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next piece.
      current.clear();
    } else {
      current.append(s.substr(start, pos - start));
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

// Bytes of multi-byte sequences lie outside 'A' to 'Z' and pass through unchanged.
std::string to_lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string with_thousands_separators(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: for 1234567 at i = 1 (six left)
    // and i = 4 (three left), giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace tesmora
