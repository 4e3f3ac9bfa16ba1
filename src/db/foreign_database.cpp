/*
 * Opens a database file with the connection options for files from elsewhere, and drops SQLite's
 * statistics tables over such a connection.
 */
#include "db/foreign_database.h"

#include <string>
#include <vector>

namespace tesmora::db {

Result<std::unique_ptr<Connection>> open_foreign_database(const std::filesystem::path& file, bool writable) {
  ConnectionOptions options;
  options.file = file;
  options.read_only = !writable;
  options.from_elsewhere = true;
  options.statement_cache_capacity = 20;
  return Connection::open(options);
}

Status drop_statistics(const std::filesystem::path& file) {
  auto conn = TRY(open_foreign_database(file, true));
  std::vector<std::string> tables;
  {
    // The names are collected and the statement is let go first, because SQLite refuses to drop a
    // table while the same connection is still reading.
    auto stmt = TRY(conn->prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('sqlite_stat1', 'sqlite_stat2', "
        "'sqlite_stat3', 'sqlite_stat4')"));
    while (TRY(stmt.step())) tables.emplace_back(stmt.column_text(0));
  }
  // The names are SQLite's own four, never the file's text.
  for (const std::string& table : tables) TRY(conn->exec("DROP TABLE " + table + ";"));
  return {};
}

}  // namespace tesmora::db
