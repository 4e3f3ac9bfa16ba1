/*
 * Reads JSON directly from the text with one cursor, pos_, and builds no tree. The caller asks for
 * the type it expects: peek skips blanks and tells the kind by the first character, and the read
 * methods check it and move the cursor past the value. read_object and read_array call back for
 * each member or element, and the callback must consume exactly that one value. Inside such a
 * callback FieldTracker turns keys into indices and refuses duplicates; its check for missing
 * fields belongs after the object has been read. expect_end comes last, to refuse text after the
 * value.
 */
#include "db/models/json_reader.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "util/text.h"

namespace tesmora::db::models {
namespace {

// Bounds the recursion of skip_value, whose nesting is set by the input and not by the caller's
// types.
constexpr int kMaxDepth = 128;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RFC 3339 needs an offset; SQLite's bare form is for database columns only.
bool has_offset(std::string_view s) {
  if (s.empty()) return false;
  if (s.back() == 'Z' || s.back() == 'z') return true;
  // In "2024-05-01T10:00:00+02:00" the sixth character from the end is the sign and the third the
  // colon. The colon is needed because the bare date "2024-05-01" also has a '-' in sixth place.
  return s.size() >= 6 && (s[s.size() - 6] == '+' || s[s.size() - 6] == '-') && s[s.size() - 3] == ':';
}

}  // namespace

Error JsonReader::error_at(std::size_t pos, std::string message) const {
  if (!positions_) return err(std::move(message));
  // Both counts start at 1, and the column counts bytes, not characters. The text is scanned from
  // its start, a cost paid only when an error is made.
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < pos && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return err(fmt::format("{} at line {} column {}", message, line, column));
}

void JsonReader::skip_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

// Consumes nothing but blanks. The kind is a guess from one character: "tree" counts as Boolean,
// so the read methods still have to check the whole word.
JsonReader::Kind JsonReader::peek() {
  skip_ws();
  if (pos_ >= text_.size()) return Kind::End;
  char c = text_[pos_];
  switch (c) {
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Boolean;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    default: return (c == '-' || is_digit(c)) ? Kind::Number : Kind::Invalid;
  }
}

std::string JsonReader::describe_here() {
  std::size_t start = pos_;
  switch (peek()) {
    case Kind::Null: return "null";
    case Kind::Boolean: return text_.substr(pos_).starts_with("true") ? "boolean `true`" : "boolean `false`";
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    case Kind::String: {
      // Reading the value here moves the cursor, so it is put back afterwards. This can't recurse
      // without end: read_string calls type_error only when the next value is not a string.
      auto s = read_string();
      pos_ = start;
      return s.ok() ? fmt::format("string \"{}\"", *s) : "string";
    }
    case Kind::Number: {
      auto literal = number_literal();
      pos_ = start;
      if (!literal.ok()) return "number";
      // The spelling decides, not the value: 1e3 is described as floating point.
      bool integral = literal->find_first_of(".eE") == std::string_view::npos;
      return fmt::format("{} `{}`", integral ? "integer" : "floating point", *literal);
    }
    default: return "end of input";
  }
}

Error JsonReader::type_error(std::string_view expected) {
  skip_ws();
  std::size_t at = pos_;
  std::string found = describe_here();
  return error_at(at, fmt::format("invalid type: {}, expected {}", found, expected));
}

Status JsonReader::read_null() {
  skip_ws();
  // Only these four characters are checked. In "nullx" the x stays behind and fails at the next
  // separator or in expect_end.
  if (text_.substr(pos_).starts_with("null")) {
    pos_ += 4;
    return {};
  }
  return error("expected null");
}

Result<bool> JsonReader::read_bool() {
  if (peek() != Kind::Boolean) return type_error("a boolean");
  if (text_.substr(pos_).starts_with("true")) {
    pos_ += 4;
    return true;
  }
  if (text_.substr(pos_).starts_with("false")) {
    pos_ += 5;
    return false;
  }
  return error("expected value");
}

Result<std::string> JsonReader::read_string() {
  if (peek() != Kind::String) return type_error("a string");
  ++pos_;
  std::string out;
  while (true) {
    if (pos_ >= text_.size()) return error("EOF while parsing a string");
    char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return out;
    }
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // taken for control characters.
    if (static_cast<unsigned char>(c) < 0x20)
      return error("control character (\\u0000-\\u001F) found while parsing a string");
    if (c != '\\') {
      std::size_t start = pos_;
      std::size_t cursor = pos_;
      // decode_utf8 serves as a check and to find the length of the character; its bytes are then
      // copied unchanged.
      if (!decode_utf8(text_, cursor)) return error_at(start, "invalid UTF-8 in string");
      out.append(text_.substr(start, cursor - start));
      pos_ = cursor;
      continue;
    }
    ++pos_;
    if (pos_ >= text_.size()) return error("EOF while parsing a string");
    char e = text_[pos_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto hex4 = [&]() -> Result<char32_t> {
          // pos_ moves only after all four digits have proved good, so a failed escape leaves it
          // at the first of them.
          if (pos_ + 4 > text_.size()) return error("EOF while parsing a string");
          char32_t v = 0;
          for (int i = 0; i < 4; ++i) {
            int h = hex_value(text_[pos_ + i]);
            if (h < 0) return error("invalid escape");
            v = v * 16 + static_cast<char32_t>(h);
          }
          pos_ += 4;
          return v;
        };
        char32_t cp = TRY(hex4());
        // Code points beyond 0xFFFF come as two escapes, a leading half in D800 to DBFF and a
        // trailing half in DC00 to DFFF. Either half alone is no character and is refused.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone trailing surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (!text_.substr(pos_).starts_with("\\u")) return error("lone leading surrogate in hex escape");
          pos_ += 2;
          char32_t low = TRY(hex4());
          if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
          // Each half carries ten bits. For D83D and DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      // The cursor is already past the escape letter, so the error points one back.
      default: return error_at(pos_ - 1, "invalid escape");
    }
  }
}

// Follows the JSON number grammar and moves pos_ only on success. The result is a view into the
// text and owns nothing. At least one digit is needed after the sign, the dot and the exponent, so
// "-", "1." and "1e" fail.
Result<std::string_view> JsonReader::number_literal() {
  skip_ws();
  std::size_t start = pos_, i = pos_;
  auto digits = [&] {
    std::size_t from = i;
    while (i < text_.size() && is_digit(text_[i])) ++i;
    return i > from;
  };
  if (i < text_.size() && text_[i] == '-') ++i;
  if (i < text_.size() && text_[i] == '0') {
    // A leading zero stands alone: "012" yields "0", and the rest is left for the next check to
    // refuse.
    ++i;
  } else if (!digits()) {
    return error_at(i, "invalid number");
  }
  if (i < text_.size() && text_[i] == '.') {
    ++i;
    if (!digits()) return error_at(i, "invalid number");
  }
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (!digits()) return error_at(i, "invalid number");
  }
  pos_ = i;
  return text_.substr(start, i - start);
}

Result<int32_t> JsonReader::read_i32() {
  if (peek() != Kind::Number) return type_error("a 32-bit integer");
  std::size_t start = pos_;
  std::string_view literal = TRY(number_literal());
  if (literal.find_first_of(".eE") != std::string_view::npos) {
    // 1.0 and 1e3 are refused although they are whole. The cursor goes back so that type_error can
    // describe the complete literal.
    pos_ = start;
    return type_error("a 32-bit integer");
  }
  // The wider type lets 2147483648 be read and then caught by the range test; a literal too long
  // even for 64 bits sets ec.
  int64_t value = 0;
  auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  if (ec != std::errc() || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return error_at(start, fmt::format("invalid value: integer `{}`, expected a 32-bit integer", literal));
  return static_cast<int32_t>(value);
}

Result<double> JsonReader::read_f64() {
  if (peek() != Kind::Number) return type_error("a number");
  std::size_t start = pos_;
  std::string_view literal = TRY(number_literal());
  double value = 0;
  auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  // A literal such as 1e999 is valid JSON but has no finite double, so it is an error and never
  // becomes infinity.
  if (ec != std::errc() || !std::isfinite(value)) return error_at(start, "number out of range");
  return value;
}

Result<Timestamp> JsonReader::read_timestamp() {
  skip_ws();
  std::size_t start = pos_;
  std::string text = TRY(read_string());
  auto parsed = parse_timestamp(text);
  // The offset is checked separately from the parsing, and the error points at the opening quote,
  // not behind the string.
  if (!parsed.ok() || !has_offset(text))
    return error_at(start, fmt::format("invalid value: string \"{}\", expected an RFC 3339 date-time", text));
  return *parsed;
}

Result<std::vector<std::string>> JsonReader::read_string_list() {
  std::vector<std::string> out;
  TRY(read_array("a sequence of strings", [&]() -> Status {
    out.push_back(TRY(read_string()));
    return {};
  }));
  return out;
}

Status JsonReader::read_object(std::string_view expected, const std::function<Status(std::string_view)>& member) {
  if (peek() != Kind::Object) return type_error(expected);
  ++pos_;
  if (peek() == Kind::End) return error("EOF while parsing an object");
  // Indexing is allowed here because peek has skipped the blanks and ruled out the end of the
  // text.
  if (text_[pos_] == '}') {
    ++pos_;
    return {};
  }
  while (true) {
    Kind next = peek();
    if (next == Kind::End) return error("EOF while parsing an object");
    // This also refuses a trailing comma: in {"a":1,} the loop comes back here and finds a brace.
    if (next != Kind::String) return error("key must be a string");
    std::string key = TRY(read_string());
    skip_ws();
    if (pos_ >= text_.size() || text_[pos_] != ':') return error("expected `:`");
    ++pos_;
    if (peek() == Kind::End) return error("EOF while parsing a value");
    // The key passed on lives only for this call, so a callback that needs it longer must copy it.
    // A callback that leaves its value unread makes the separator check below fail.
    TRY(member(key));
    skip_ws();
    if (pos_ >= text_.size()) return error("EOF while parsing an object");
    if (text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    if (text_[pos_] == '}') {
      ++pos_;
      return {};
    }
    return error("expected `,` or `}`");
  }
}

Status JsonReader::read_array(std::string_view expected, const std::function<Status()>& element) {
  if (peek() != Kind::Array) return type_error(expected);
  ++pos_;
  if (peek() == Kind::End) return error("EOF while parsing a list");
  if (text_[pos_] == ']') {
    ++pos_;
    return {};
  }
  while (true) {
    if (peek() == Kind::End) return error("EOF while parsing a list");
    // After a trailing comma, as in [1,], the closing bracket is next, and it is up to the
    // callback's read to refuse it.
    TRY(element());
    skip_ws();
    if (pos_ >= text_.size()) return error("EOF while parsing a list");
    if (text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    if (text_[pos_] == ']') {
      ++pos_;
      return {};
    }
    return error("expected `,` or `]`");
  }
}

Status JsonReader::skip_value() { return skip_value(0); }

Status JsonReader::skip_value(int depth) {
  // The outermost value has depth 0, so a value inside 128 containers passes and one inside 129 is
  // refused.
  if (depth > kMaxDepth) return error("recursion limit exceeded");
  switch (peek()) {
    case Kind::Null: return read_null();
    case Kind::Boolean: return read_bool().ok() ? Status() : error("expected value");
    case Kind::Number: {
      // Skipped values are still fully checked, so a malformed number in an ignored field is an
      // error.
      auto literal = number_literal();
      if (!literal.ok()) return literal.release_error();
      return {};
    }
    case Kind::String: {
      auto s = read_string();
      if (!s.ok()) return s.release_error();
      return {};
    }
    case Kind::Array: return read_array("a sequence", [&] { return skip_value(depth + 1); });
    case Kind::Object: return read_object("a map", [&](std::string_view) { return skip_value(depth + 1); });
    case Kind::End: return error("EOF while parsing a value");
    default: return error("expected value");
  }
}

Status JsonReader::expect_end() {
  skip_ws();
  if (pos_ != text_.size()) return error("trailing characters");
  return {};
}

// Returns the key's index in names_, or -1 for an unknown key, whose value the caller must still
// consume, for instance with skip_value. Repeated unknown keys are not noticed.
Result<int> FieldTracker::meet(JsonReader& reader, std::string_view key) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] != key) continue;
    if (seen_[i]) return reader.error(fmt::format("duplicate field `{}`", key));
    seen_[i] = true;
    return static_cast<int>(i);
  }
  return -1;
}

// The required fields are given as the indices that meet returns. A field counts as present once
// its key was met, even if its value was null.
Status FieldTracker::check_required(JsonReader& reader, std::initializer_list<int> required) const {
  for (int field : required) {
    if (!seen_[static_cast<std::size_t>(field)])
      return reader.error(fmt::format("missing field `{}`", names_[static_cast<std::size_t>(field)]));
  }
  return {};
}

}  // namespace tesmora::db::models
