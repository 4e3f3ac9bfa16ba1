#pragma once

// One SQLite connection. Every connection is opened in SQLite's defensive
// mode with trusted_schema off, so a database file made by someone else cannot
// run functions with side effects through its schema, and with the journal,
// sync and foreign-key settings of the pool that owns it.

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "db/statement.h"
#include "db/statement_cache.h"
#include "util/result.h"

namespace tesmora::db {

enum class JournalMode { Delete, Memory };
enum class Synchronous { Normal };

struct ConnectionOptions {
  std::filesystem::path file;
  bool create = false;  // create the file when it is missing
  bool read_only = false;
  std::optional<JournalMode> journal_mode;  // none: SQLite's default
  std::optional<Synchronous> synchronous;   // none: SQLite's default
  std::chrono::milliseconds busy_timeout{5000};
  bool foreign_keys = true;
  std::size_t statement_cache_capacity = 100;
  // A database from elsewhere (an archive): no trigger or view of its own
  // acts, and what its queries may cost is bounded, since a file of a few
  // kilobytes can otherwise ask for hours of work or gigabytes of memory.
  bool from_elsewhere = false;
};

// What a query of a database from elsewhere may cost: values (and rows) up
// to this size, and this many virtual machine steps for each prepared
// query; far more than any query of ours over a library needs. Beyond them
// SQLite answers SQLITE_TOOBIG or SQLITE_INTERRUPT.
inline constexpr int kForeignValueBytes = 16 * 1024 * 1024;
inline constexpr uint64_t kForeignQuerySteps = 500'000'000;
// While a database from elsewhere is opened, SQLite reads its schema and the
// statistics of sqlite_stat1, whose columns that file may compute as it likes,
// one costly value after another beyond the reach of a step count. The first
// read is made under far tighter bounds (our schema's longest statement is a
// few hundred bytes, its expressions shallow), so that such a table costs
// next to nothing; the readers then drop it from their copy.
inline constexpr int kForeignSchemaValueBytes = 8 * 1024;
inline constexpr int kForeignSchemaExprDepth = 20;
inline constexpr uint64_t kForeignSchemaSteps = 100'000;

class Connection {
 public:
  static Result<std::unique_ptr<Connection>> open(const ConnectionOptions& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A prepared statement for a fixed SQL text, from the cache when it ran
  // before. Values go in through bind, never into `sql`.
  Result<Statement> prepare(std::string_view sql);
  // Runs fixed SQL text that may hold several statements and binds nothing
  // (transaction control, migration texts).
  Status exec(std::string_view sql);

  // Rows changed by the last INSERT, UPDATE or DELETE.
  int64_t changes() const;
  bool in_transaction() const;
  std::chrono::steady_clock::time_point opened_at() const { return opened_at_; }
  sqlite3* raw() const { return db_; }

 private:
  Connection(sqlite3* db, std::size_t cache_capacity);
  Status configure(const ConnectionOptions& options);

  sqlite3* db_;
  bool bounded_ = false;     // from_elsewhere
  uint64_t steps_left_ = 0;  // the running query's budget left
  StatementCache cache_;
  std::chrono::steady_clock::time_point opened_at_;
};

}  // namespace tesmora::db
