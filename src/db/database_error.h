#pragma once

// The one wording of a failure reported by SQLite, shared by connections,
// statements and transactions. The page shows this text unchanged, but
// for a database that stayed busy (kDatabaseBusyText).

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

// What the page is told in place of a database that stayed busy or locked
// past its time-out (another connection, another process holding it).
inline constexpr std::string_view kDatabaseBusyText =
    "Tesmora's data was busy with other work for too long, so this was not done. Please try again.";
// Is `text` the access layer's wording of a busy or locked database?
bool is_busy_error_text(std::string_view text);

}  // namespace tesmora::db
