/*
 * Turns the system's raw machine id and host name into cleaned text. The host name has its control
 * characters blanked, is split into words, rejoined and cut to length; device_label then joins
 * both results and cuts once more.
 */
#include "core/identity.h"

#include "util/text.h"

namespace tesmora::core {
namespace {

constexpr std::size_t kHostNameMax = 64;
constexpr std::size_t kDeviceLabelMax = 200;

bool is_control_or_nbsp(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xA0; }

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

}  // namespace

std::string get_machine_id(const platform::SystemIdentity& identity) {
  auto guid = identity.machine_guid();
  if (!guid) return std::string(kUnknownDevice);
  // Bytes that are not UTF-8 become U+FFFD rather than reaching shared records.
  return std::string(trim_unicode_whitespace(to_utf8(to_u32(*guid))));
}

std::string control_chars_to_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // decode_utf8 moves pos past what it read, so start to pos spans the raw bytes of one step.
    // Bytes that do not decode are copied unchanged.
    std::size_t start = pos;
    auto c = decode_utf8(text, pos);
    if (c && is_control_or_nbsp(*c)) {
      out += ' ';
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::string get_host_name(const platform::SystemIdentity& identity) {
  auto raw = identity.host_name();
  if (!raw || !is_valid_utf8(*raw)) return std::string(kUnknownPc);
  // Blanking comes before splitting because a character such as U+0001 is not whitespace and would
  // otherwise stay inside a word.
  std::string cleaned = join_words(split_unicode_whitespace(control_chars_to_spaces(*raw)));
  if (cleaned.empty()) return "device";
  return utf8_prefix(cleaned, kHostNameMax);
}

std::string device_label(const platform::SystemIdentity& identity) {
  std::string label = get_host_name(identity) + " [" + get_machine_id(identity) + "]";
  // A 64-character host name and the brackets take 67 places, so a machine id of up to 133 fits
  // uncut.
  return utf8_prefix(label, kDeviceLabelMax);
}

}  // namespace tesmora::core
