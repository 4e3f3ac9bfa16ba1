#include "db/database_error.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <string>

namespace tesmora::db {

std::string database_error_text(int code, std::string_view message) {
  return fmt::format("error returned from database: (code: {}) {}", code, message);
}

std::string_view sqlite_message_of(std::string_view text) {
  constexpr std::string_view kPrefix = "error returned from database: (code: ";
  if (!text.starts_with(kPrefix)) return text;
  const std::size_t end = text.find(") ", kPrefix.size());
  return end == std::string_view::npos ? text : text.substr(end + 2);
}

bool is_busy_error_text(std::string_view text) {
  constexpr std::string_view kStart = "error returned from database: (code: ";
  const auto at = text.find(kStart);
  if (at == std::string_view::npos) return false;
  int code = 0;
  const char* first = text.data() + at + kStart.size();
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, code);
  if (ec != std::errc() || end == last || *end != ')') return false;
  return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

namespace {

// Only the bounds of a database from elsewhere end a query so (nothing
// interrupts ours, and our values are far below SQLite's own limit).
std::optional<std::string> bound_text(int code) {
  switch (code & 0xff) {
    case SQLITE_INTERRUPT:
      return "The database asks more work of a query than any library of Tesmora's needs, so it is not used.";
    case SQLITE_TOOBIG: return "The database holds a value larger than Tesmora writes, so it is not used.";
    default: return std::nullopt;
  }
}

}  // namespace

Error database_error(sqlite3* db) {
  if (!db) return err(database_error_text(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM)));
  if (auto text = bound_text(sqlite3_extended_errcode(db))) return err(*text);
  return err(database_error_text(sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
}

Error database_error(sqlite3* db, int code) {
  // The connection's message belongs to its last failing call; when that is
  // not `code` (for example after sqlite3_reset), fall back to the code's text.
  if (db && sqlite3_extended_errcode(db) == code) return database_error(db);
  if (auto text = bound_text(code)) return err(*text);
  return err(database_error_text(code, sqlite3_errstr(code)));
}

}  // namespace tesmora::db
