#include "db/statement_cache.h"

namespace tesmora::db {

sqlite3_stmt* StatementCache::take(std::string_view sql) {
  auto it = index_.find(sql);
  if (it == index_.end()) return nullptr;
  sqlite3_stmt* stmt = it->second->second;
  auto entry = it->second;
  index_.erase(it);
  entries_.erase(entry);
  return stmt;
}

void StatementCache::give_back(std::string sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // A second copy of the same text (two statements of one text open at once)
  // is not kept.
  if (capacity_ == 0 || index_.count(sql) != 0) {
    sqlite3_finalize(stmt);
    return;
  }
  entries_.emplace_front(std::move(sql), stmt);
  index_.emplace(entries_.front().first, entries_.begin());
  if (entries_.size() > capacity_) {
    auto& last = entries_.back();
    index_.erase(last.first);
    sqlite3_finalize(last.second);
    entries_.pop_back();
  }
}

void StatementCache::clear() {
  index_.clear();
  for (auto& [sql, stmt] : entries_) sqlite3_finalize(stmt);
  entries_.clear();
}

}  // namespace tesmora::db
