#pragma once

// A prepared SQLite statement. Values are always bound by index, never
// written into the SQL text. A statement that came from its connection's cache
// goes back there when it is destroyed, so it must not outlive the connection.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/result.h"
#include "util/time.h"

namespace tesmora::db {

class StatementCache;

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3_stmt* stmt, std::string sql, StatementCache* home);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binding, 1-based like SQLite's own placeholders. Texts are copied.
  Status bind(int index, std::string_view text);
  Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Status bind(int index, int64_t value);
  Status bind(int index, int32_t value) { return bind(index, int64_t{value}); }
  Status bind(int index, bool value) { return bind(index, int64_t{value ? 1 : 0}); }
  Status bind(int index, double value);
  // A date-time as the database stores it: RFC 3339 with "+00:00".
  Status bind(int index, Timestamp value);
  Status bind(int index, std::nullopt_t) { return bind_null(index); }
  template <typename T>
  Status bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }
  Status bind_null(int index);
  Status bind_blob(int index, std::span<const unsigned char> bytes);

  // Binds the values to placeholders 1, 2, ... in order.
  template <typename... Values>
  Status bind_all(const Values&... values) {
    int index = 0;
    Status status;
    ((status.ok() ? (void)(status = bind(++index, values)) : (void)0), ...);
    return status;
  }

  // Advances to the next row: true when a row is ready, false when done.
  Result<bool> step();
  // Runs to the end, ignoring any rows.
  Status run();
  // Makes the statement ready to run again; bindings stay.
  void reset();

  int column_count() const;
  std::string_view column_name(int column) const;
  // The index of the result column of that name in this run, if any.
  std::optional<int> column_index(std::string_view name);
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int column_type(int column) const;
  bool is_null(int column) const { return column_type(column) == SQLITE_NULL; }
  int64_t column_int64(int column) const;
  double column_double(int column) const;
  std::string_view column_text(int column) const;
  std::span<const unsigned char> column_blob(int column) const;

  sqlite3_stmt* raw() const { return stmt_; }
  const std::string& sql() const { return sql_; }

 private:
  Status check_bind(int rc);
  void release();

  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;
  StatementCache* home_ = nullptr;
  // Column names of the current run. SQLite re-prepares a statement after a
  // schema change, so the names are looked up again after each reset.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> names_;
  bool names_ready_ = false;
};

}  // namespace tesmora::db
