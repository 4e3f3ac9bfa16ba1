#pragma once

// A connection of its own beside a pool, whose data version tells whether
// anyone else changed the database since it last asked: SQLite moves a
// connection's data version with every commit of any other connection, of
// this process or another, and never with its own. What was read or written
// through it at one version stays right while the version stays.

#include <cstdint>
#include <memory>

#include "db/connection.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::db {

class ChangeWatch : public PoolAttachment {
 public:
  explicit ChangeWatch(ConnectionOptions options) : options_(std::move(options)) {}

  // With `mutex` held: the connection, opened on first use.
  Result<Connection*> connection();
  // With `mutex` held: the data version now.
  Result<int64_t> version();

 protected:
  void close() override;
  // What a subclass keeps goes with the connection.
  virtual void forget() {}

 private:
  ConnectionOptions options_;
  std::unique_ptr<Connection> conn_;
};

// The pool's change watch of type T, made on first use; none for a closed
// pool or a database in memory, which no second connection reaches.
template <class T>
std::shared_ptr<T> change_watch_of(const Pool& pool) {
  const ConnectionOptions& options = pool.options().connection;
  if (options.file.empty() || options.file == ":memory:") return nullptr;
  return pool.attachment<T>([&options] { return std::make_unique<T>(options); });
}

}  // namespace tesmora::db
