/*
 * Builds migrations from the embedded files and brings a database up to a given list over a single
 * leased connection. run_migrations makes the bookkeeping table, refuses a row marked as
 * unsuccessful, and refuses a recorded version that the list lacks. Only then does it walk the
 * list, comparing checksums for versions already recorded and applying the others. A changed text
 * is noticed when the walk reaches it, so missing migrations earlier in the list have been applied
 * by then.
 */
#include "db/migrations.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>

#include "db/transaction.h"
#include "util/embedded.h"
#include "util/hash.h"

namespace tesmora::db {

std::span<const EmbeddedFile> embedded_migration_files();

namespace {

constexpr std::string_view kCreateTable =
    "CREATE TABLE IF NOT EXISTS _tesmora_migrations (\n"
    "    version BIGINT PRIMARY KEY,\n"
    "    description TEXT NOT NULL,\n"
    "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    success BOOLEAN NOT NULL,\n"
    "    checksum BLOB NOT NULL,\n"
    "    execution_time BIGINT NOT NULL\n"
    ");";

Error failed(const std::string& error) { return err("while executing migrations: " + error); }

struct Applied {
  std::vector<unsigned char> checksum;
};

// The lowest version recorded as not successful, if any.
Result<std::optional<int64_t>> first_partial(Connection& conn) {
  // apply records only successful rows, inside the migration's own transaction, so a false row was
  // not written by it.
  auto partial =
      TRY(conn.prepare("SELECT version FROM _tesmora_migrations WHERE success = false ORDER BY version LIMIT 1"));
  if (!TRY(partial.step())) return std::optional<int64_t>();
  return std::optional<int64_t>(partial.column_int64(0));
}

Result<std::map<int64_t, Applied>> read_applied(Connection& conn) {
  std::map<int64_t, Applied> applied;
  auto rows = TRY(conn.prepare("SELECT version, checksum FROM _tesmora_migrations ORDER BY version"));
  while (TRY(rows.step())) {
    auto blob = rows.column_blob(1);
    // The bytes are copied because SQLite keeps a column's memory valid only until the next step.
    applied[rows.column_int64(0)] = Applied{{blob.begin(), blob.end()}};
  }
  return applied;
}

Status apply(Connection& conn, const Migration& migration) {
  auto started = std::chrono::steady_clock::now();
  {
    // The migration's statements and its row are committed together, so neither can exist without
    // the other. A migration text must therefore not begin or commit a transaction of its own.
    auto tx = TRY(Transaction::begin(conn));
    TRY(conn.exec(migration.sql));
    auto insert =
        TRY(conn.prepare("INSERT INTO _tesmora_migrations (version, description, success, checksum, execution_time) "
                         "VALUES (?, ?, TRUE, ?, -1)"));
    TRY(insert.bind_all(migration.version, migration.description));
    // bind_all has filled parameters 1 and 2, so the checksum is the third. The -1 in the
    // statement stands for the time until it is known.
    TRY(insert.bind_blob(3, migration.checksum));
    TRY(insert.run());
    TRY(tx.commit());
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
  // The time includes the commit, so it can only be written afterwards. If this update fails, the
  // migration is still committed and recorded, and the next run skips it.
  auto update = TRY(conn.prepare("UPDATE _tesmora_migrations SET execution_time = ? WHERE version = ?"));
  TRY(update.bind_all(static_cast<int64_t>(elapsed.count()), migration.version));
  return update.run();
}

std::vector<Migration> load_builtin() {
  std::vector<Migration> list;
  for (const EmbeddedFile& file : embedded_migration_files()) {
    auto migration = make_migration(file.name, std::string(file.bytes()));
    if (!migration.ok()) {
      // The list is fixed at build time; a bad name is a build fault.
      std::fprintf(stderr, "Bad embedded migration %.*s: %s\n", static_cast<int>(file.name.size()), file.name.data(),
                   migration.error().c_str());
      std::abort();
    }
    list.push_back(std::move(migration).value());
  }
  // Sorting is by number, since by name "10_x.sql" would come before "9_x.sql".
  std::sort(list.begin(), list.end(), [](const Migration& a, const Migration& b) { return a.version < b.version; });
  return list;
}

}  // namespace

// For "0007_add_step_description.sql" the first underscore is at 4 and the last dot at 25, which
// gives version 7 and the 20 characters between them, "add step description" once the underscores
// are blanks.
Result<Migration> make_migration(std::string_view file_name, std::string sql) {
  auto underscore = file_name.find('_');
  auto dot = file_name.rfind('.');
  if (underscore == std::string_view::npos || dot == std::string_view::npos || dot < underscore)
    return err(fmt::format("migration file name not understood: {}", file_name));
  Migration m;
  auto digits = file_name.substr(0, underscore);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), m.version);
  // The part before the underscore must be a number throughout; an empty one or "7a" is refused.
  if (ec != std::errc() || end != digits.data() + digits.size())
    return err(fmt::format("migration file name not understood: {}", file_name));
  m.description = std::string(file_name.substr(underscore + 1, dot - underscore - 1));
  std::replace(m.description.begin(), m.description.end(), '_', ' ');
  // The hash must be taken before the text is moved away. It covers the raw bytes, so even a
  // changed comment or line ending in an applied migration makes run_migrations refuse it.
  m.checksum = sha384(sql);
  m.sql = std::move(sql);
  return m;
}

const std::vector<Migration>& builtin_migrations() {
  // Built at the first call and kept until the program ends, so the reference stays valid.
  static const std::vector<Migration> list = load_builtin();
  return list;
}

std::string_view migrations_table_sql() { return kCreateTable; }

Status run_migrations(const Pool& pool) { return run_migrations(pool, builtin_migrations()); }

Status run_migrations(const Pool& pool, std::span<const Migration> migrations) {
  auto lease = pool.acquire();
  if (!lease.ok()) return failed(lease.error());
  Connection& conn = lease->connection();
  if (auto created = conn.exec(kCreateTable); !created.ok()) return failed(created.error());

  auto partial = first_partial(conn);
  if (!partial.ok()) return failed(partial.error());
  if (*partial)
    return err(fmt::format("migration {} is partially applied; fix and remove row from `{}` table", **partial,
                           kMigrationsTable));
  auto applied = read_applied(conn);
  if (!applied.ok()) return failed(applied.error());
  for (const auto& entry : *applied) {
    const auto version = entry.first;
    // A database that has been migrated by a newer program ends here, before anything is applied.
    bool known =
        std::any_of(migrations.begin(), migrations.end(), [&](const Migration& m) { return m.version == version; });
    if (!known)
      return err(fmt::format("migration {} was previously applied but is missing in the resolved migrations", version));
  }
  for (const Migration& migration : migrations) {
    auto found = applied->find(migration.version);
    if (found != applied->end()) {
      // Both ends are given, so a stored checksum of another length also counts as modified.
      if (!std::equal(found->second.checksum.begin(), found->second.checksum.end(), migration.checksum.begin(),
                      migration.checksum.end()))
        return err(fmt::format("migration {} was previously applied but has been modified", migration.version));
      continue;
    }
    // The first failure stops the walk; the migrations applied before it stay committed.
    if (auto status = apply(conn, migration); !status.ok())
      return err(fmt::format("while executing migration {}: {}", migration.version, status.error()));
  }
  return {};
}

}  // namespace tesmora::db
