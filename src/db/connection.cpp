#include "db/connection.h"

#include <string>

#include "db/database_error.h"

namespace tesmora::db {

Connection::Connection(sqlite3* db, std::size_t cache_capacity)
    : db_(db), cache_(cache_capacity), opened_at_(std::chrono::steady_clock::now()) {}

Connection::~Connection() {
  cache_.clear();
  // close_v2 defers the close should a statement still be open.
  sqlite3_close_v2(db_);
}

Result<std::unique_ptr<Connection>> Connection::open(const ConnectionOptions& options) {
  int flags = SQLITE_OPEN_NOMUTEX;  // a connection is used by one lease holder at a time
  if (options.read_only) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE;
    if (options.create) flags |= SQLITE_OPEN_CREATE;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(options.file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The file is named: on its own "unable to open database file" does not
    // say which one.
    Error error = database_error(db, rc);
    sqlite3_close_v2(db);
    return err(error.message + ": " + options.file.string());
  }
  std::unique_ptr<Connection> conn(new Connection(db, options.statement_cache_capacity));
  TRY(conn->configure(options));
  return conn;
}

namespace {

constexpr int kStepsPerCall = 10'000;

// Called every kStepsPerCall steps: non-zero ends the running query.
int spend_steps(void* left) {
  auto& steps = *static_cast<uint64_t*>(left);
  if (steps < kStepsPerCall) return 1;
  steps -= kStepsPerCall;
  return 0;
}

// The same, called a hundred times as often, while the schema is read.
int spend_steps_of_schema(void* left) {
  auto& steps = *static_cast<uint64_t*>(left);
  if (steps < kStepsPerCall / 100) return 1;
  steps -= kStepsPerCall / 100;
  return 0;
}

}  // namespace

Status Connection::configure(const ConnectionOptions& options) {
  sqlite3_extended_result_codes(db_, 1);
  int rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  if (rc != SQLITE_OK) return database_error(db_, rc);
  int expr_depth = 0;
  if (options.from_elsewhere) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kForeignSchemaValueBytes);
    expr_depth = sqlite3_limit(db_, SQLITE_LIMIT_EXPR_DEPTH, kForeignSchemaExprDepth);
    bounded_ = true;
    steps_left_ = kForeignSchemaSteps;
    sqlite3_progress_handler(db_, kStepsPerCall / 100, &spend_steps_of_schema, &steps_left_);
  }
  rc = sqlite3_busy_timeout(db_, static_cast<int>(options.busy_timeout.count()));
  if (rc != SQLITE_OK) return database_error(db_, rc);
  TRY(exec("PRAGMA trusted_schema = OFF;"));
  TRY(exec(options.foreign_keys ? "PRAGMA foreign_keys = ON;" : "PRAGMA foreign_keys = OFF;"));
  if (options.journal_mode) {
    // Setting the journal mode reads the file header, so a file that is not a
    // database is refused here rather than at its first query.
    TRY(exec(*options.journal_mode == JournalMode::Memory ? "PRAGMA journal_mode = MEMORY;"
                                                          : "PRAGMA journal_mode = DELETE;"));
  }
  if (options.synchronous) TRY(exec("PRAGMA synchronous = NORMAL;"));
  if (options.from_elsewhere) {
    // The schema (and with it any statistics) read now, under the tight
    // bounds; a statistics table that exceeds them is left unread.
    TRY(exec("SELECT 1 FROM sqlite_master LIMIT 0;"));
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kForeignValueBytes);
    sqlite3_limit(db_, SQLITE_LIMIT_EXPR_DEPTH, expr_depth);
    steps_left_ = kForeignQuerySteps;
    sqlite3_progress_handler(db_, kStepsPerCall, &spend_steps, &steps_left_);
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  // Each query of a database from elsewhere has the whole budget.
  if (bounded_) steps_left_ = kForeignQuerySteps;
  if (sqlite3_stmt* cached = cache_.take(sql)) return Statement(cached, std::string(sql), &cache_);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return database_error(db_, rc);
  }
  if (!stmt) return err(database_error_text(SQLITE_MISUSE, "empty statement"));
  return Statement(stmt, std::string(sql), &cache_);
}

Status Connection::exec(std::string_view sql) {
  std::string text(sql);  // sqlite3_exec needs a terminated string
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  sqlite3_free(message);
  return database_error(db_, sqlite3_extended_errcode(db_));
}

int64_t Connection::changes() const { return sqlite3_changes64(db_); }

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

}  // namespace tesmora::db
