#include "util/f32_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tesmora {

std::string f32_text(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // The shortest round-trip digits come from the scientific form; they are
  // then laid out without an exponent (the fixed form of the library would
  // print every digit of a large value's exact binary expansion).
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out = "-";
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // digits d1 d2 ... with the point after d1, times 10^exponent.
  const int point = exponent + 1;
  if (point <= 0) {
    out += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return out;
}

nlohmann::ordered_json f32_json(float v) {
  if (!std::isfinite(v)) return nullptr;
  return std::strtod(f32_text(v).c_str(), nullptr);
}

}  // namespace tesmora
