/*
 * Makes random UUIDs and tests text in two separate ways: check_identifier wants one of the
 * spellings of a UUID, check_path_id a name that stays a single path component. Both turn a
 * refusal into the same kInvalidIdentifier error.
 */
#include "util/id.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "util/text.h"

namespace tesmora {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool all_hex(std::string_view s) {
  for (char c : s) {
    if (!is_hex(c)) return false;
  }
  return true;
}

}  // namespace

std::string new_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    throw std::runtime_error("random source failed");
  }
  // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant,
  // binary 10: 0xAB turns into 0x4B in byte 6 and stays 0xAB in byte 8.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // i counts bytes, two digits each, so the dashes land at characters 8, 13, 18 and 23, where
    // is_canonical_uuid looks for them.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += digits[b[i] >> 4];
    out += digits[b[i] & 0x0F];
  }
  return out;
}

bool is_canonical_uuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !is_hex(s[i])) return false;
  }
  return true;
}

bool is_identifier(std::string_view text) {
  std::string_view s = trim_unicode_whitespace(text);
  // The trimmed length alone picks the form to test: 38 is 36 plus two braces, 45 is 36 plus the
  // nine characters of "urn:uuid:".
  if (s.size() == 32) return all_hex(s);
  if (s.size() == 36) return is_canonical_uuid(s);
  if (s.size() == 38) return s.front() == '{' && s.back() == '}' && is_canonical_uuid(s.substr(1, 36));
  if (s.size() == 45) {
    return to_lower_ascii(s.substr(0, 9)) == "urn:uuid:" && is_canonical_uuid(s.substr(9));
  }
  return false;
}

Status check_identifier(std::string_view text) {
  if (!is_identifier(text)) return err(std::string(kInvalidIdentifier));
  return {};
}

bool is_safe_path_component(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  for (char c : id) {
    if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
  }
  return true;
}

Status check_path_id(std::string_view id) {
  if (!is_safe_path_component(id)) return err(std::string(kInvalidIdentifier));
  return {};
}

}  // namespace tesmora
