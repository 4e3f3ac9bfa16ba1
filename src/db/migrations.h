#pragma once

// The schema of every database of the program: the numbered migration texts
// carried in the executable, applied in ascending version, each in its own
// transaction, and recorded in the bookkeeping table below.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool.h"
#include "util/hash.h"
#include "util/result.h"

namespace tesmora::db {

inline constexpr std::string_view kMigrationsTable = "_tesmora_migrations";
// The statement that makes the bookkeeping table.
std::string_view migrations_table_sql();

struct Migration {
  int64_t version = 0;
  std::string description;  // "add step description"
  std::string sql;          // the file's bytes, unchanged
  Sha384Digest checksum{};  // SHA-384 of `sql`
};

// Builds a migration from a file name "<version>_<name>.sql" and its bytes.
Result<Migration> make_migration(std::string_view file_name, std::string sql);

// The program's migrations in ascending version.
const std::vector<Migration>& builtin_migrations();

// Applies the program's migrations that the database lacks.
Status run_migrations(const Pool& pool);
// The same over a given list (ascending version), for tools and tests.
Status run_migrations(const Pool& pool, std::span<const Migration> migrations);

}  // namespace tesmora::db
