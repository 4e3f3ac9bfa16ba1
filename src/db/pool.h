#pragma once

// A pool of SQLite connections to one database file. A Pool is a shared
// handle: copies reach the same connections, which close when the last handle
// and lease are gone or the pool is closed. Waiting callers are served in the
// order they arrived; a connection idle too long or open too long is closed.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <typeinfo>

#include "db/connection.h"
#include "util/result.h"

namespace tesmora::db {

inline constexpr std::string_view kPoolTimedOut = "pool timed out while waiting for an open connection";
inline constexpr std::string_view kPoolClosed = "attempted to acquire a connection on a closed pool";

struct PoolOptions {
  ConnectionOptions connection;
  std::size_t max_connections = 10;
  std::size_t min_connections = 0;
  std::chrono::milliseconds acquire_timeout{std::chrono::seconds(30)};
  std::optional<std::chrono::milliseconds> idle_timeout{std::chrono::minutes(10)};
  std::optional<std::chrono::milliseconds> max_lifetime{std::chrono::minutes(30)};
  // Checks a connection before handing it out: one left inside a
  // transaction is rolled back, or replaced when that fails.
  bool test_before_acquire = true;
};

namespace detail {
class PoolState;
}

class Pool;

// Something kept beside a pool for the pool's life (a connection of its own
// and what it last read): made on first use, shared by every handle, closed
// with the pool. Users hold `mutex` while they use it and leave it alone
// once `closed` is set.
class PoolAttachment {
 public:
  virtual ~PoolAttachment() = default;
  std::mutex mutex;
  bool closed = false;

 protected:
  friend class detail::PoolState;
  // Called once, with `mutex` held, when the pool closes.
  virtual void close() = 0;
};

// A connection on loan from a pool; going out of scope returns it.
class Lease {
 public:
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&&) noexcept;
  ~Lease();
  Connection& operator*() const { return *conn_; }
  Connection* operator->() const { return conn_.get(); }
  Connection& connection() const { return *conn_; }

 private:
  friend class detail::PoolState;
  Lease(std::shared_ptr<detail::PoolState> pool, std::unique_ptr<Connection> conn);
  void give_back();

  std::shared_ptr<detail::PoolState> pool_;
  std::unique_ptr<Connection> conn_;
};

class Pool {
 public:
  // A handle on no pool: every acquire fails as on a closed pool.
  Pool() = default;
  // Opens the first connection at once, so a file that cannot be opened
  // fails here.
  static Result<Pool> open(PoolOptions options);

  // Waits up to the acquire time-out for a connection.
  Result<Lease> acquire() const;
  // Refuses new acquires, wakes waiters, closes idle connections and waits
  // until every leased one has come back. Never call it while holding a lease
  // of the same pool.
  void close() const;
  bool is_closed() const;

  // Open connections (leased and idle), and idle ones alone.
  std::size_t size() const;
  std::size_t idle_count() const;
  // Callers queued for a connection right now.
  std::size_t waiting_count() const;
  const PoolOptions& options() const;

  // The pool's attachment of type T, made by `make` on first use; none once
  // the pool is closed.
  template <class T>
  std::shared_ptr<T> attachment(const std::function<std::unique_ptr<T>()>& make) const {
    return std::static_pointer_cast<T>(
        attachment_of(typeid(T).name(), [&make]() -> std::unique_ptr<PoolAttachment> { return make(); }));
  }

  explicit operator bool() const { return state_ != nullptr; }
  bool same_pool(const Pool& other) const { return state_ == other.state_; }

 private:
  explicit Pool(std::shared_ptr<detail::PoolState> state) : state_(std::move(state)) {}
  std::shared_ptr<PoolAttachment> attachment_of(const char* kind,
                                                const std::function<std::unique_ptr<PoolAttachment>()>& make) const;
  std::shared_ptr<detail::PoolState> state_;
};

}  // namespace tesmora::db
