/*
 * Reads, writes and deletes single rows of the settings table, and can also look values up in a
 * database file without the pool. The pool functions lease a connection for one statement and pass
 * errors on to the caller. peek_settings opens its own read-only connection and turns failures
 * into missing entries.
 */
#include "db/settings.h"

#include <system_error>

#include "db/connection.h"

namespace tesmora::db {

Result<std::optional<std::string>> read_setting(const Pool& pool, std::string_view key) {
  auto lease = TRY(pool.acquire());
  // Declared after the lease, so it is destroyed first and goes back to the statement cache while
  // the connection is still held.
  auto stmt = TRY(lease->prepare("SELECT value FROM settings WHERE key = ?"));
  TRY(stmt.bind(1, key));
  if (!TRY(stmt.step())) return std::optional<std::string>();
  // Another program may have stored a number or a blob; its text form is
  // what a setting's reader can make sense of.
  return std::optional<std::string>(std::string(stmt.column_text(0)));
}

Status write_setting(const Pool& pool, std::string_view key, std::string_view value) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare("REPLACE INTO settings (key, value) VALUES (?, ?)"));
  TRY(stmt.bind_all(key, value));
  return stmt.run();
}

Status delete_setting(const Pool& pool, std::string_view key) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare("DELETE FROM settings WHERE key = ?"));
  TRY(stmt.bind(1, key));
  return stmt.run();
}

std::map<std::string, std::string> peek_settings(const std::filesystem::path& file,
                                                 const std::vector<std::string>& keys) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return out;
  ConnectionOptions options;
  options.file = file;
  options.read_only = true;
  options.busy_timeout = std::chrono::milliseconds(200);
  auto connection = Connection::open(options);
  if (!connection) return out;
  auto stmt = (*connection)->prepare("SELECT value FROM settings WHERE key = ?");
  if (!stmt) return out;
  for (const auto& key : keys) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so each key
    // starts with a reset.
    stmt->reset();
    if (!stmt->bind(1, key)) continue;
    auto row = stmt->step();
    // A failed step and a key without a row are both skipped.
    if (row && *row) out[key] = std::string(stmt->column_text(0));
  }
  return out;
}

}  // namespace tesmora::db
