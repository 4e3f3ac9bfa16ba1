/*
 * Produces JSON text at the end of a string the caller owns, or as a new string for the indented
 * form. Valid UTF-8 is escaped here byte by byte; anything else goes through the library's dump,
 * whose replace handler substitutes bad bytes where the strict one would throw.
 */
#include "db/models/json_writer.h"

#include "util/text.h"

namespace tesmora::db::models {

void append_compact(const nlohmann::ordered_json& value, std::string& out) {
  out += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void append_json_string(std::string_view text, std::string& out) {
  if (!is_valid_utf8(text)) {
    append_compact(nlohmann::ordered_json(std::string(text)), out);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_json_optional(const std::optional<std::string>& text, std::string& out) {
  if (text) {
    append_json_string(*text, out);
  } else {
    out += "null";
  }
}

std::string dump_pretty(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tesmora::db::models
