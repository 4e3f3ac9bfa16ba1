/*
 * Turns the columns of the row a Statement currently stands on into C++ values, found by column
 * name. Each getter first resolves the name to an index, then deals with NULL and checks the
 * storage class before it reads the value. That order matters because SQLite's column functions
 * convert silently instead of failing. Errors come back as results, and the reader keeps only a
 * reference, so the caller steps the statement and must keep it alive.
 */
#include "db/row_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "util/text.h"

namespace tesmora::db {
namespace {

std::string_view storage_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "BLOB";
    // SQLite has five storage classes, so what is left here is SQLITE_NULL.
    default: return "NULL";
  }
}

Error decode_error(std::string_view name, std::string_view detail) {
  return err(fmt::format("error occurred while decoding column \"{}\": {}", name, detail));
}

}  // namespace

// Names match exactly, case included. The statement keeps its name map until it is reset, so
// reading many rows does not rebuild it.
Result<int> RowReader::index(std::string_view name) {
  auto column = row_.column_index(name);
  if (!column) return err(fmt::format("no column found for name: {}", name));
  return *column;
}

// Asks for the type again to name what was found. This works because the callers have not read the
// value yet; a converting read could leave the reported type undefined.
Error RowReader::mismatch(std::string_view name, int column, std::string_view expected) const {
  return decode_error(
      name, fmt::format("mismatched types; expected {}, found {}", expected, storage_name(row_.column_type(column))));
}

// Callers rule out NULL first; here it would be reported as a mismatch that found NULL.
Result<std::string> RowReader::checked_text(std::string_view name, int column) {
  if (row_.column_type(column) != SQLITE_TEXT) return mismatch(name, column, "TEXT");
  std::string_view value = row_.column_text(column);
  if (!is_valid_utf8(value)) return decode_error(name, "invalid UTF-8 text");
  // The view points into SQLite's memory, which the next step or reset invalidates, so the caller
  // gets a copy.
  return std::string(value);
}

Result<int32_t> RowReader::checked_int32(std::string_view name, int column) {
  if (row_.column_type(column) != SQLITE_INTEGER) return mismatch(name, column, "INTEGER");
  int64_t value = row_.column_int64(column);
  // Compared in 64 bits before narrowing: 2147483647 passes, 2147483648 is an error.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return decode_error(name, fmt::format("integer {} is out of range for a 32-bit integer", value));
  return static_cast<int32_t>(value);
}

Result<std::string> RowReader::text(std::string_view name) {
  int column = TRY(index(name));
  if (row_.is_null(column)) return std::string();
  return checked_text(name, column);
}

Result<std::optional<std::string>> RowReader::optional_text(std::string_view name) {
  int column = TRY(index(name));
  if (row_.is_null(column)) return std::optional<std::string>();
  return std::optional<std::string>(TRY(checked_text(name, column)));
}

Result<int32_t> RowReader::int32(std::string_view name) {
  int column = TRY(index(name));
  if (row_.is_null(column)) return 0;
  return checked_int32(name, column);
}

Result<std::optional<int32_t>> RowReader::optional_int32(std::string_view name) {
  int column = TRY(index(name));
  if (row_.is_null(column)) return std::optional<int32_t>();
  return std::optional<int32_t>(TRY(checked_int32(name, column)));
}

Result<int32_t> RowReader::clamped_int32(std::string_view name) {
  int column = TRY(index(name));
  if (row_.is_null(column)) return 0;
  if (row_.column_type(column) != SQLITE_INTEGER) return mismatch(name, column, "INTEGER");
  // Clamping in int64_t comes before the cast, so 3000000000 gives 2147483647 rather than a
  // wrapped value.
  return static_cast<int32_t>(std::clamp<int64_t>(row_.column_int64(column), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

Result<bool> RowReader::boolean(std::string_view name) {
  int column = TRY(index(name));
  if (row_.is_null(column)) return false;
  if (row_.column_type(column) != SQLITE_INTEGER) return mismatch(name, column, "INTEGER");
  return row_.column_int64(column) != 0;
}

Result<std::optional<double>> RowReader::optional_real(std::string_view name) {
  int column = TRY(index(name));
  int type = row_.column_type(column);
  if (type == SQLITE_NULL) return std::optional<double>();
  // SQLite can hold a whole number as INTEGER where a real is meant, so both are accepted; a
  // stored 3 reads as 3.0.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return mismatch(name, column, "REAL");
  return std::optional<double>(row_.column_double(column));
}

Result<Timestamp> RowReader::timestamp(std::string_view name) {
  int column = TRY(index(name));
  // A date-time has no neutral value like 0 or empty text, so NULL is an error here.
  if (row_.is_null(column)) return decode_error(name, "unexpected NULL for a date-time");
  std::string text = TRY(checked_text(name, column));
  auto parsed = parse_timestamp(text);
  if (!parsed.ok()) return decode_error(name, parsed.error());
  return *parsed;
}

Result<std::optional<Timestamp>> RowReader::optional_timestamp(std::string_view name) {
  int column = TRY(index(name));
  if (row_.is_null(column)) return std::optional<Timestamp>();
  // NULL has to be sorted out before this call, because timestamp() reports it as an error.
  return std::optional<Timestamp>(TRY(timestamp(name)));
}

}  // namespace tesmora::db
