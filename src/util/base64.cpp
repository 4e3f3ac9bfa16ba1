/*
 * Encodes bytes as Base64 and decodes it strictly. The decoder splits the text into a body of
 * complete groups, written straight into a buffer sized beforehand, and a last group, which alone
 * may carry padding and is appended after it. Both parts look symbols up in one table and report
 * offsets counted from the start of the whole text.
 */
#include "util/base64.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

namespace tesmora {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

// Built at compile time, with an entry for each byte value, so a lookup needs no range check.
constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return table;
}
constexpr auto kDecode = make_decode_table();

Error invalid_symbol(std::size_t index, char c) {
  return err(fmt::format("Invalid symbol {}, offset {}.", static_cast<uint8_t>(c), index));
}

// Decodes the complete groups of four before the last group into `out`;
// any byte outside the alphabet there (padding too) is an invalid symbol.
Status decode_body(std::string_view body, char* out) {
  // The body's length must be a multiple of four, and `out` must have room for three bytes per
  // group.
  const auto* in = reinterpret_cast<const uint8_t*>(body.data());
  for (std::size_t i = 0; i < body.size(); i += 4, out += 3) {
    const uint8_t a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]], d = kDecode[in[i + 3]];
    // Symbols are below 64: a high bit is a byte outside the alphabet.
    if (((a | b | c | d) & 0xC0) != 0) {
      // Finds the first wrong byte of the group, for the error text.
      for (std::size_t k = 0; k < 4; ++k) {
        if (kDecode[in[i + k]] == kInvalid) return invalid_symbol(i + k, body[i + k]);
      }
    }
    // "TWFu" has the values 19, 22, 5 and 46, which join to 0x4D616E, the bytes of "Man".
    const uint32_t bits = (uint32_t{a} << 18) | (uint32_t{b} << 12) | (uint32_t{c} << 6) | d;
    out[0] = static_cast<char>(bits >> 16);
    out[1] = static_cast<char>((bits >> 8) & 0xFF);
    out[2] = static_cast<char>(bits & 0xFF);
  }
  return {};
}

// The last one to four bytes: symbols, then at most the padding that makes the
// group whole.
Status decode_tail(std::string_view tail, std::size_t offset, std::size_t total_length, std::string& out) {
  std::array<uint8_t, 4> symbols{};
  std::size_t count = 0, padding = 0, first_pad = 0;
  char last = 0;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c == kPad) {
      // Padding may only follow two or three symbols of a group.
      if (i % 4 < 2) return invalid_symbol(offset + (padding > 0 ? first_pad : i), c);
      if (padding == 0) first_pad = i;
      ++padding;
      continue;
    }
    // A symbol after padding is blamed on the padding: "TW=u" reports the "=" at offset 2.
    if (padding > 0) return invalid_symbol(offset + first_pad, kPad);
    uint8_t v = kDecode[static_cast<uint8_t>(c)];
    if (v == kInvalid) return invalid_symbol(offset + i, c);
    symbols[count++] = v;
    last = c;
  }
  // A lone symbol holds six bits, too few for a byte: "TWFuT" gives "Invalid input length: 5".
  if (!tail.empty() && count < 2) return err(fmt::format("Invalid input length: {}", total_length));
  if ((count + padding) % 4 != 0) return err("Invalid padding");
  if (count == 0) return {};

  uint32_t bits = 0;
  for (std::size_t k = 0; k < count; ++k) bits = (bits << 6) | symbols[k];
  // Two symbols hold 12 bits, one byte and 4 spare; three hold 18, two bytes and 2 spare; four
  // leave none.
  std::size_t bytes = count * 6 / 8;
  std::size_t spare = count * 6 - bytes * 8;
  // Spare bits must be zero, so that each byte string has one encoding: "TQ==" decodes to "M",
  // while "TR==" is refused.
  if ((bits & ((1u << spare) - 1)) != 0) {
    return err(fmt::format("Invalid last symbol {}, offset {}.", static_cast<uint8_t>(last), offset + count - 1));
  }
  bits >>= spare;
  for (std::size_t k = bytes; k > 0; --k) out += static_cast<char>((bits >> ((k - 1) * 8)) & 0xFF);
  return {};
}

}  // namespace

// `bytes` must not view `out` itself, because the resize may move its memory.
void base64_append(std::string& out, std::string_view bytes) {
  const std::size_t at = out.size();
  out.resize(at + (bytes.size() + 2) / 3 * 4);
  char* o = out.data() + at;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const uint32_t bits = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
    o[0] = kAlphabet[bits >> 18];
    o[1] = kAlphabet[(bits >> 12) & 0x3F];
    o[2] = kAlphabet[(bits >> 6) & 0x3F];
    o[3] = kAlphabet[bits & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits: "M" becomes "TQ==" and "Ma" becomes "TWE=".
    uint32_t bits = uint32_t{p[i]} << 16;
    if (rest == 2) bits |= uint32_t{p[i + 1]} << 8;
    o[0] = kAlphabet[(bits >> 18) & 0x3F];
    o[1] = kAlphabet[(bits >> 12) & 0x3F];
    o[2] = rest == 2 ? kAlphabet[(bits >> 6) & 0x3F] : kPad;
    o[3] = kPad;
  }
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  base64_append(out, bytes);
  return out;
}

Status base64_decode_into(std::string_view text, std::string& out) {
  // The last group is handled apart: it is the only place padding may stand.
  std::size_t rem = text.size() % 4;
  // Eight characters split into 4 and 4, six into 4 and 2. A full last group is held back too,
  // since it may be padded.
  std::size_t body_len = rem == 0 ? (text.size() >= 4 ? text.size() - 4 : 0) : text.size() - rem;
  out.resize(body_len / 4 * 3);
  TRY(decode_body(text.substr(0, body_len), out.data()));
  TRY(decode_tail(text.substr(body_len), body_len, text.size(), out));
  return {};
}

Result<std::string> base64_decode(std::string_view text) {
  std::string out;
  // Valid text has a length divisible by four, so this also covers the last group's bytes.
  out.reserve(text.size() / 4 * 3);
  TRY(base64_decode_into(text, out));
  return out;
}

}  // namespace tesmora
