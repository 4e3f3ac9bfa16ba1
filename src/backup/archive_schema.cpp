#include "backup/archive_schema.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "db/database_error.h"
#include "db/foreign_database.h"
#include "db/migrations.h"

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

Error damaged(std::string_view what) {
  return err("The backup's database is damaged: " + std::string(db::sqlite_message_of(what)));
}

// The objects of one of our own databases (made in memory here).
std::set<Object> objects_of(sqlite3* db) {
  std::set<Object> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &stmt, nullptr) == SQLITE_OK)
    while (sqlite3_step(stmt) == SQLITE_ROW)
      out.insert({column_text(stmt, 0), column_text(stmt, 1), column_text(stmt, 2), column_text(stmt, 3)});
  sqlite3_finalize(stmt);
  return out;
}

// The objects of a database from elsewhere, read through its bounded
// connection.
Result<std::set<Object>> objects_of(db::Connection& conn) {
  std::set<Object> out;
  auto stmt = conn.prepare("SELECT type, name, tbl_name, sql FROM sqlite_master");
  if (!stmt) return damaged(stmt.error());
  for (;;) {
    auto row = stmt->step();
    if (!row) return damaged(row.error());
    if (!*row) break;
    out.insert({std::string(stmt->column_text(0)), std::string(stmt->column_text(1)), std::string(stmt->column_text(2)),
                std::string(stmt->column_text(3))});
  }
  return out;
}

// Tables SQLite itself makes in any database, with the statements SQLite
// writes for them: a table of such a name defined otherwise is the file's own.
const std::set<Object>& sqlites_own() {
  static const std::set<Object> own = {
      {"table", "sqlite_sequence", "sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
      {"table", "sqlite_stat1", "sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)"},
      {"table", "sqlite_stat2", "sqlite_stat2", "CREATE TABLE sqlite_stat2(tbl,idx,sampleno,sample)"},
      {"table", "sqlite_stat3", "sqlite_stat3", "CREATE TABLE sqlite_stat3(tbl,idx,neq,nlt,ndlt,sample)"},
      {"table", "sqlite_stat4", "sqlite_stat4", "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"},
  };
  return own;
}

bool is_sqlites_own(const Object& object) { return sqlites_own().contains(object); }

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
    out.push_back(objects_of(db.get()));
    for (const auto& migration : db::builtin_migrations()) {
      if (sqlite3_exec(db.get(), migration.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) break;
      out.push_back(objects_of(db.get()));
    }
    return out;
  }();
  return schemas;
}

// The number of the program's migrations the database records, checked to
// be the first ones with their checksums, each complete and successful.
Result<std::size_t> migration_level(db::Connection& conn) {
  auto stmt = conn.prepare(
      fmt::format("SELECT version, checksum, success, typeof(version), typeof(description), typeof(installed_on), "
                  "typeof(success), typeof(execution_time) FROM {} ORDER BY version",
                  db::kMigrationsTable));
  if (!stmt) return err("The backup's database is not one of Tesmora's (it has no migration record).");
  std::size_t level = 0;
  const auto& migrations = db::builtin_migrations();
  for (;;) {
    auto row = stmt->step();
    if (!row) return damaged(row.error());
    if (!*row) break;
    const int64_t version = stmt->column_int64(0);
    const auto bytes = stmt->column_blob(1);
    auto known =
        std::find_if(migrations.begin(), migrations.end(), [&](const auto& m) { return m.version == version; });
    if (stmt->column_text(3) != "integer" || known == migrations.end())
      return err("This backup was made by a newer version of Tesmora.");
    // The runner applies them in order: a record that skips one was not
    // written by it.
    if (bytes.size() != known->checksum.size() ||
        !std::equal(known->checksum.begin(), known->checksum.end(),
                    reinterpret_cast<const unsigned char*>(bytes.data())) ||
        known != migrations.begin() + static_cast<std::ptrdiff_t>(level)) {
      return err(fmt::format("The backup's database was changed outside Tesmora (migration {} differs).", version));
    }
    // A record the runner left half written, or one whose run failed: the
    // database stands between two levels.
    const bool complete = stmt->column_text(4) == "text" && stmt->column_text(5) == "text" &&
                          stmt->column_text(6) == "integer" && stmt->column_text(7) == "integer";
    if (!complete || stmt->column_int64(2) != 1)
      return err(
          fmt::format("The backup's database records migration {} as not completed, so it is not used.", version));
    ++level;
  }
  return level;
}

std::string unknown_object(const Object& object) {
  return fmt::format("The backup's database holds a {} \"{}\" that Tesmora does not make, so it is not used.",
                     object.type, object.name);
}

}  // namespace

Status check_archive_schema(const std::filesystem::path& db_file) {
  auto opened = db::open_foreign_database(db_file, false);
  if (!opened) return damaged(opened.error());
  db::Connection& conn = **opened;
  const std::set<Object> objects = TRY(objects_of(conn));
  const auto& schemas = schemas_by_level();
  // Objects no level of ours makes are named first, before the record is
  // read (a view in the record's place would run), and the record's own
  // table must be the one every level makes (a column of its own would be
  // computed as the record is read).
  for (const auto& object : objects) {
    const bool ours = is_sqlites_own(object) || std::any_of(schemas.begin(), schemas.end(), [&](const auto& schema) {
                        return std::any_of(schema.begin(), schema.end(), [&](const Object& o) {
                          return o.type == object.type && o.name == object.name;
                        });
                      });
    if (!ours) return err(unknown_object(object));
    if (object.name == db::kMigrationsTable && !schemas.front().contains(object)) return err(unknown_object(object));
  }
  const std::size_t level = TRY(migration_level(conn));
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

}  // namespace tesmora::backup
