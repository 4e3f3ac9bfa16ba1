#include "db/database_error.h"

#include <fmt/format.h>

namespace tesmora::db {

std::string database_error_text(int code, std::string_view message) {
  return fmt::format("error returned from database: (code: {}) {}", code, message);
}

Error database_error(sqlite3* db) {
  if (!db) return err(database_error_text(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM)));
  return err(database_error_text(sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
}

Error database_error(sqlite3* db, int code) {
  // The connection's message belongs to its last failing call; when that is
  // not `code` (for example after sqlite3_reset), fall back to the code's text.
  if (db && sqlite3_extended_errcode(db) == code) return database_error(db);
  return err(database_error_text(code, sqlite3_errstr(code)));
}

}  // namespace tesmora::db
