#pragma once

// A strict reader of JSON text for the records, positioned at one value at a
// time: it tells integers from numbers with a fraction or exponent, reports a
// key that occurs twice, skips unknown members whole, and words every fault
// with its line and column ("missing field `id` at line 1 column 42").

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/time.h"

namespace tesmora::db::models {

class JsonReader {
 public:
  // `positions` false leaves line and column out of the messages (for text
  // the program made itself from a parsed value).
  explicit JsonReader(std::string_view text, bool positions = true) : text_(text), positions_(positions) {}

  enum class Kind { Null, Boolean, Number, String, Array, Object, End, Invalid };
  // The kind of the next value, after any whitespace.
  Kind peek();

  Result<std::string> read_string();
  Result<bool> read_bool();
  Status read_null();
  // An integer literal (no fraction, no exponent) in the 32-bit signed range.
  Result<int32_t> read_i32();
  // Any number.
  Result<double> read_f64();
  // A string holding an RFC 3339 date-time with "Z" or a numeric offset.
  Result<Timestamp> read_timestamp();
  Result<std::vector<std::string>> read_string_list();
  Status skip_value();

  // Reads an object, calling `member` with each key while the reader stands
  // at that key's value; `member` must read or skip the value.
  Status read_object(std::string_view expected, const std::function<Status(std::string_view key)>& member);
  // Reads an array, calling `element` while the reader stands at each value.
  Status read_array(std::string_view expected, const std::function<Status()>& element);
  // Only whitespace may follow.
  Status expect_end();

  // An error worded at the current position.
  Error error(std::string message) const { return error_at(pos_, std::move(message)); }
  Error error_at(std::size_t pos, std::string message) const;
  // "invalid type: <what is here>, expected <expected>"
  Error type_error(std::string_view expected);
  std::size_t position() const { return pos_; }

 private:
  void skip_ws();
  Result<std::string_view> number_literal();
  Status skip_value(int depth);
  std::string describe_here();

  std::string_view text_;
  std::size_t pos_ = 0;
  bool positions_;
};

// A required or optional field of a record read by JsonReader: the key, and
// whether it was met (a key met twice is refused).
class FieldTracker {
 public:
  explicit FieldTracker(std::initializer_list<std::string_view> names) : names_(names), seen_(names.size()) {}
  // The field's index, or -1 for an unknown key; a second meeting fails.
  Result<int> meet(JsonReader& reader, std::string_view key);
  bool seen(int field) const { return seen_[static_cast<std::size_t>(field)]; }
  // The first of `required` (indexes in declared order) that was not met.
  Status check_required(JsonReader& reader, std::initializer_list<int> required) const;

 private:
  std::vector<std::string_view> names_;
  std::vector<bool> seen_;
};

}  // namespace tesmora::db::models
