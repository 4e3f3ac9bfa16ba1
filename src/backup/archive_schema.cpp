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

// A schema object as sqlite_master holds it: its statement too, so that a
// table of ours redefined (a generated column, a default that runs a
// function) is not taken for ours.
struct Object {
  std::string type, name, table, sql;
  auto operator<=>(const Object&) const = default;
};

std::string column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? text : "";
}

Error damaged(sqlite3* db) { return err(std::string("The backup's database is damaged: ") + sqlite3_errmsg(db)); }

Result<std::set<Object>> objects_of(sqlite3* db) {
  std::set<Object> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return damaged(db);
  }
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    out.insert({column_text(stmt, 0), column_text(stmt, 1), column_text(stmt, 2), column_text(stmt, 3)});
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return damaged(db);
  return out;
}

// SQLite's own tables, which any database may have, whatever made it.
bool is_sqlites_own(const Object& object) {
  return object.type == "table" &&
         (object.name == "sqlite_sequence" || object.name == "sqlite_stat1" || object.name == "sqlite_stat4");
}

// The schema of a database after the first n of the program's migrations,
// for every n, as the migration runner makes it.
const std::vector<std::set<Object>>& schemas_by_level() {
  static const std::vector<std::set<Object>> schemas = [] {
    std::vector<std::set<Object>> out;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(raw);
      return out;
    }
    Database db(raw, &sqlite3_close_v2);
    if (sqlite3_exec(db.get(), std::string(db::migrations_table_sql()).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      return out;
    out.push_back(objects_of(db.get()).value_or(std::set<Object>{}));
    for (const auto& migration : db::builtin_migrations()) {
      if (sqlite3_exec(db.get(), migration.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) break;
      out.push_back(objects_of(db.get()).value_or(std::set<Object>{}));
    }
    return out;
  }();
  return schemas;
}

// The number of the program's migrations the database records, checked to
// be the first ones with their checksums.
Result<std::size_t> migration_level(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  const std::string query = fmt::format("SELECT version, checksum FROM {} ORDER BY version", db::kMigrationsTable);
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_IOERR) return damaged(db);
    return err("The backup's database is not one of Tesmora's (it has no migration record).");
  }
  Status status;
  std::size_t level = 0;
  const auto& migrations = db::builtin_migrations();
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const sqlite3_int64 version = sqlite3_column_int64(stmt, 0);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
    const int size = sqlite3_column_bytes(stmt, 1);
    auto known =
        std::find_if(migrations.begin(), migrations.end(), [&](const auto& m) { return m.version == version; });
    if (known == migrations.end()) {
      status = err("This backup was made by a newer version of Tesmora.");
      break;
    }
    // The runner applies them in order: a record that skips one was not
    // written by it.
    if (size != static_cast<int>(known->checksum.size()) ||
        !std::equal(known->checksum.begin(), known->checksum.end(), bytes) ||
        known != migrations.begin() + static_cast<std::ptrdiff_t>(level)) {
      status = err(fmt::format("The backup's database was changed outside Tesmora (migration {} differs).", version));
      break;
    }
    ++level;
  }
  if (status && rc != SQLITE_DONE && rc != SQLITE_ROW) status = damaged(db);
  sqlite3_finalize(stmt);
  if (!status) return status.release_error();
  return level;
}

std::string unknown_object(const Object& object) {
  return fmt::format("The backup's database holds a {} \"{}\" that Tesmora does not make, so it is not used.",
                     object.type, object.name);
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
  const std::set<Object> objects = TRY(objects_of(db.get()));
  const auto& schemas = schemas_by_level();
  // Objects no level of ours makes are named first, before the record is
  // read (a view in the record's place would run).
  for (const auto& object : objects) {
    const bool ours = is_sqlites_own(object) || std::any_of(schemas.begin(), schemas.end(), [&](const auto& schema) {
                        return std::any_of(schema.begin(), schema.end(), [&](const Object& o) {
                          return o.type == object.type && o.name == object.name;
                        });
                      });
    if (!ours) return err(unknown_object(object));
  }
  const std::size_t level = TRY(migration_level(db.get()));
  if (level >= schemas.size()) return err("This backup was made by a newer version of Tesmora.");
  // Each object as the migrations of its level wrote it, and none missing.
  const std::set<Object>& expected = schemas[level];
  for (const auto& object : objects)
    if (!is_sqlites_own(object) && !expected.contains(object)) return err(unknown_object(object));
  // Tables first: a table's indexes go with it.
  for (const bool tables : {true, false})
    for (const auto& object : expected)
      if ((object.type == "table") == tables && !objects.contains(object))
        return err(
            fmt::format("The backup's database lacks the {} \"{}\", so it is not used.", object.type, object.name));
  return {};
}

Status check_restored_rows(const std::filesystem::path& db_file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(db_file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  Database db(raw, &sqlite3_close_v2);
  if (rc != SQLITE_OK) return err(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  // Runs each query's rows through `check`; the first failure ends it.
  auto each = [&](const char* sql, auto check) -> Status {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK)
      return err(std::string(sqlite3_errmsg(db.get())));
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
               return err(fmt::format(
                   "The backup holds a guide whose id cannot be a folder name ({}), so it is not restored.", id));
             }
             if (sqlite3_column_int64(row, 1) > kLargestText || sqlite3_column_int64(row, 2) > kLargestText) {
               return err(
                   "The backup holds a guide whose title or description is larger than 1 MB, so it is not restored.");
             }
             return {};
           }));
  // The texts of a step that this archive's version has (an older one may
  // lack the description).
  std::string longest = "0";
  TRY(each("SELECT name FROM pragma_table_info('steps')", [&](sqlite3_stmt* row) -> Status {
    const std::string column = text(row, 0);
    for (const char* known : {"instruction_raw", "instruction_edited", "window_title", "process_name", "description"})
      if (column == known) longest = fmt::format("max({}, length(CAST(coalesce({}, '') AS BLOB)))", longest, known);
    return {};
  }));
  return each(("SELECT image_path, " + longest + " FROM steps").c_str(), [&](sqlite3_stmt* row) -> Status {
    if (sqlite3_column_int64(row, 1) > kLargestText) {
      return err("The backup holds a step whose text is larger than 1 MB, so it is not restored.");
    }
    const std::string path = text(row, 0);
    bool inside = path == "NONE" || (!path.empty() && path.front() != '/' && path.find('\\') == std::string::npos);
    for (std::size_t start = 0; inside && start <= path.size();) {
      const std::size_t end = std::min(path.find('/', start), path.size());
      if (path.compare(start, end - start, "..") == 0 && end - start == 2) inside = false;
      start = end + 1;
    }
    if (!inside) {
      return err(fmt::format(
          "The backup holds a step whose screenshot path leads outside the library ({}), so it is not restored.",
          path));
    }
    return {};
  });
}

}  // namespace tesmora::backup
