#include "backup/archive_schema.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "db/migrations.h"
#include "util/id.h"

namespace tesmora::backup {
namespace {

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;
using Object = std::pair<std::string, std::string>;  // type, name

std::set<Object> objects_of(sqlite3* db) {
  std::set<Object> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &stmt, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    out.emplace(type ? type : "", name ? name : "");
  }
  sqlite3_finalize(stmt);
  return out;
}

// Every table and index that any of the program's migrations makes, so an
// archive of an older version (fewer migrations applied) passes too.
const std::set<Object>& known_objects() {
  static const std::set<Object> known = [] {
    std::set<Object> out{{"table", std::string(db::kMigrationsTable)}, {"table", "sqlite_sequence"},
                         {"table", "sqlite_stat1"}, {"table", "sqlite_stat4"}};
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(raw);
      return out;
    }
    Database db(raw, &sqlite3_close_v2);
    for (const auto& migration : db::builtin_migrations()) {
      if (sqlite3_exec(db.get(), migration.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) break;
      for (const auto& object : objects_of(db.get())) out.insert(object);
    }
    return out;
  }();
  return known;
}

bool is_known(const Object& object) {
  if (known_objects().count(object)) return true;
  // The indexes SQLite makes for a known table's keys.
  return object.first == "index" && object.second.starts_with("sqlite_autoindex_");
}

Status check_migrations(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  const std::string query = fmt::format("SELECT version, checksum FROM {} ORDER BY version", db::kMigrationsTable);
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    return err("The backup's database is not one of Tesmora's (it has no migration record).");
  }
  Status status;
  const auto& migrations = db::builtin_migrations();
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const sqlite3_int64 version = sqlite3_column_int64(stmt, 0);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
    const int size = sqlite3_column_bytes(stmt, 1);
    auto known = std::find_if(migrations.begin(), migrations.end(), [&](const auto& m) { return m.version == version; });
    if (known == migrations.end()) {
      status = err("This backup was made by a newer version of Tesmora.");
      break;
    }
    if (size != static_cast<int>(known->checksum.size()) || !std::equal(known->checksum.begin(), known->checksum.end(), bytes)) {
      status = err(fmt::format("The backup's database was changed outside Tesmora (migration {} differs).", version));
      break;
    }
  }
  if (status && rc != SQLITE_DONE && rc != SQLITE_ROW) status = err(std::string(sqlite3_errmsg(db)));
  sqlite3_finalize(stmt);
  return status;
}

}  // namespace

Status check_archive_schema(const std::filesystem::path& db_file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(db_file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  Database db(raw, &sqlite3_close_v2);
  if (rc != SQLITE_OK) return err(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  // Nothing of the file may run while it is looked at.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  for (const auto& object : objects_of(db.get())) {
    if (!is_known(object)) {
      return err(fmt::format("The backup's database holds a {} \"{}\" that Tesmora does not make, so it is not used.",
                             object.first, object.second));
    }
  }
  return check_migrations(db.get());
}

Status check_restored_rows(const std::filesystem::path& db_file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(db_file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  Database db(raw, &sqlite3_close_v2);
  if (rc != SQLITE_OK) return err(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  // Runs each query's rows through `check`; the first failure ends it.
  auto each = [&](const char* sql, auto check) -> Status {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK) return err(std::string(sqlite3_errmsg(db.get())));
    Status status;
    int step = SQLITE_OK;
    while (status && (step = sqlite3_step(stmt)) == SQLITE_ROW) status = check(stmt);
    if (status && step != SQLITE_DONE) status = err(std::string(sqlite3_errmsg(db.get())));
    sqlite3_finalize(stmt);
    return status;
  };
  auto text = [](sqlite3_stmt* stmt, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
  };
  constexpr int kLargestText = 1024 * 1024;
  TRY(each("SELECT id, length(CAST(title AS BLOB)), length(CAST(description AS BLOB)) FROM projects",
           [&](sqlite3_stmt* row) -> Status {
             const std::string id = text(row, 0);
             if (!is_safe_path_component(id)) {
               return err(fmt::format("The backup holds a guide whose id cannot be a folder name ({}), so it is not restored.", id));
             }
             if (sqlite3_column_int64(row, 1) > kLargestText || sqlite3_column_int64(row, 2) > kLargestText) {
               return err("The backup holds a guide whose title or description is larger than 1 MB, so it is not restored.");
             }
             return {};
           }));
  return each("SELECT image_path FROM steps", [&](sqlite3_stmt* row) -> Status {
    const std::string path = text(row, 0);
    bool inside = path == "NONE" || (!path.empty() && path.front() != '/' && path.find('\\') == std::string::npos);
    for (std::size_t start = 0; inside && start <= path.size();) {
      const std::size_t end = std::min(path.find('/', start), path.size());
      if (path.compare(start, end - start, "..") == 0 && end - start == 2) inside = false;
      start = end + 1;
    }
    if (!inside) {
      return err(fmt::format(
          "The backup holds a step whose screenshot path leads outside the library ({}), so it is not restored.", path));
    }
    return {};
  });
}

}  // namespace tesmora::backup
