#pragma once

// Reads the columns of the current result row by name, with the checks the
// records need: storage types, the 32-bit range (checked, never truncated),
// UTF-8 and date-time text. Every error names its column.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/statement.h"
#include "util/result.h"
#include "util/time.h"

namespace tesmora::db {

class RowReader {
 public:
  explicit RowReader(Statement& row) : row_(row) {}

  bool has_column(std::string_view name) { return row_.column_index(name).has_value(); }

  // NULL reads as the empty text.
  Result<std::string> text(std::string_view name);
  Result<std::optional<std::string>> optional_text(std::string_view name);
  // NULL reads as 0.
  Result<int32_t> int32(std::string_view name);
  Result<std::optional<int32_t>> optional_int32(std::string_view name);
  // NULL reads as 0; an integer beyond 32 bits is held at the range's end.
  Result<int32_t> clamped_int32(std::string_view name);
  // Any non-zero integer is true; 0 and NULL are false.
  Result<bool> boolean(std::string_view name);
  Result<std::optional<double>> optional_real(std::string_view name);
  // RFC 3339 with any offset, or SQLite's "YYYY-MM-DD HH:MM:SS" as UTC.
  Result<Timestamp> timestamp(std::string_view name);
  Result<std::optional<Timestamp>> optional_timestamp(std::string_view name);

 private:
  Result<int> index(std::string_view name);
  Error mismatch(std::string_view name, int column, std::string_view expected) const;
  Result<int32_t> checked_int32(std::string_view name, int column);
  Result<std::string> checked_text(std::string_view name, int column);

  Statement& row_;
};

}  // namespace tesmora::db
