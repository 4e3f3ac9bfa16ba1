#pragma once

// The one wording of a failure reported by SQLite, shared by connections,
// statements and transactions. The page shows this text unchanged.

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora::db {

// "error returned from database: (code: 5) database is locked"
std::string database_error_text(int code, std::string_view message);
// SQLite's own message of such a text ("database is locked"); any other
// text as it is.
std::string_view sqlite_message_of(std::string_view text);
// The same for the last error of a connection.
Error database_error(sqlite3* db);
Error database_error(sqlite3* db, int code);

}  // namespace tesmora::db
