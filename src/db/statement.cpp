/*
 * Carries one sqlite3_stmt from binding through stepping to reading columns, and gives it up at
 * the end, either to its cache or to sqlite3_finalize. Ownership follows stmt_: a null pointer
 * means there is nothing to release. A run goes bind, step, read columns, then reset before new
 * values are bound. SQLite result codes become errors through the statement's own connection.
 */
#include "db/statement.h"

#include <utility>

#include "db/database_error.h"
#include "db/statement_cache.h"

namespace tesmora::db {

Statement::Statement(sqlite3_stmt* stmt, std::string sql, StatementCache* home)
    : stmt_(stmt), sql_(std::move(sql)), home_(home) {}

Statement::~Statement() { release(); }

// The source is left with a null stmt_, so its destructor does not release the same statement a
// second time.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      sql_(std::move(other.sql_)),
      home_(std::exchange(other.home_, nullptr)),
      names_(std::move(other.names_)),
      names_ready_(std::exchange(other.names_ready_, false)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement held so far must go before its pointer is overwritten, or it would leak. The
    // self check keeps a self-move from releasing the statement it should keep.
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    sql_ = std::move(other.sql_);
    home_ = std::exchange(other.home_, nullptr);
    names_ = std::move(other.names_);
    names_ready_ = std::exchange(other.names_ready_, false);
  }
  return *this;
}

void Statement::release() {
  if (!stmt_) return;
  if (home_) {
    // The SQL text moves along as the cache key, so sql() is not meaningful afterwards.
    home_->give_back(std::move(sql_), stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  home_ = nullptr;
}

Status Statement::check_bind(int rc) {
  if (rc == SQLITE_OK) return {};
  return database_error(sqlite3_db_handle(stmt_), rc);
}

Status Statement::bind(int index, std::string_view text) {
  return check_bind(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, int64_t value) { return check_bind(sqlite3_bind_int64(stmt_, index, value)); }

Status Statement::bind(int index, double value) { return check_bind(sqlite3_bind_double(stmt_, index, value)); }

// The formatted text is a temporary; this works because the text overload makes SQLite copy it.
Status Statement::bind(int index, Timestamp value) { return bind(index, format_timestamp_db(value)); }

Status Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(stmt_, index)); }

Status Statement::bind_blob(int index, std::span<const unsigned char> bytes) {
  // A zero-length blob must not be bound as NULL, which a null pointer means.
  static const unsigned char empty = 0;
  const void* data = bytes.empty() ? &empty : bytes.data();
  return check_bind(sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT));
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Error error = database_error(sqlite3_db_handle(stmt_), rc);
  // The error is built first, from the failed step's state. The reset then ends the failed run, so
  // the statement can be bound and stepped again.
  sqlite3_reset(stmt_);
  return error;
}

// A plain INSERT finishes on the first step; rows from a RETURNING clause would be stepped over.
// The statement is not reset here on success.
Status Statement::run() {
  while (true) {
    bool row = TRY(step());
    if (!row) return {};
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  names_.clear();
  names_ready_ = false;
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string_view Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? std::string_view(name) : std::string_view();
}

std::optional<int> Statement::column_index(std::string_view name) {
  if (!names_ready_) {
    names_.clear();
    int count = column_count();
    // The keys are copies because SQLite's name pointers do not last. emplace leaves an existing
    // key alone: for columns id, name, id, looking up "id" gives 0.
    for (int i = 0; i < count; ++i) names_.emplace(std::string(column_name(i)), i);  // first one wins
    names_ready_ = true;
  }
  auto it = names_.find(name);
  if (it == names_.end()) return std::nullopt;
  return it->second;
}

int Statement::column_type(int column) const { return sqlite3_column_type(stmt_, column); }

int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::column_double(int column) const { return sqlite3_column_double(stmt_, column); }

std::string_view Statement::column_text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  // Asked for after the text, since that call may convert the value and change its length: the
  // integer 42 becomes "42" with size 2. The size also keeps embedded zero bytes. The view lasts
  // only until the next step, reset or conversion.
  int size = sqlite3_column_bytes(stmt_, column);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(size)};
}

std::span<const unsigned char> Statement::column_blob(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give an
  // empty span; is_null tells them apart.
  if (!data) return {};
  return {static_cast<const unsigned char*>(data), static_cast<size_t>(size)};
}

}  // namespace tesmora::db
