#pragma once

// Prepared statements kept per connection, keyed by their SQL text, so a
// statement that runs often is parsed once. Least recently used ones go first.

#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tesmora::db {

class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
  ~StatementCache() { clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // Takes a cached statement out of the cache (nullptr when there is none).
  sqlite3_stmt* take(std::string_view sql);
  // Hands a statement back after use; it is reset first.
  void give_back(std::string sql, sqlite3_stmt* stmt);
  void clear();
  std::size_t size() const { return entries_.size(); }

 private:
  using Entry = std::pair<std::string, sqlite3_stmt*>;
  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

}  // namespace tesmora::db
