#include "db/settings.h"

namespace tesmora::db {

Result<std::optional<std::string>> read_setting(const Pool& pool, std::string_view key) {
  auto lease = TRY(pool.acquire());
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

}  // namespace tesmora::db
