/*
 * Lends out a bounded set of database connections and takes them back. Pool is a thin handle on a
 * shared PoolState: acquire takes an idle connection, opens one while below the limit, or queues a
 * Waiter, and wraps the result in a Lease. The lease's destructor hands the connection to the
 * first waiter or else parks it as idle, where a background thread closes it once it expires. One
 * mutex guards the queue, the idle list and the counters; acquire releases it before opening a
 * connection.
 */
#include "db/pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesmora::db {
namespace detail {

using Clock = std::chrono::steady_clock;

// While anyone waits in line, idle_ is empty, because give_back serves the queue before it parks a
// connection. Methods ending in _locked expect the caller to hold mutex_.
class PoolState {
 public:
  explicit PoolState(PoolOptions options) : options_(std::move(options)) {}

  ~PoolState() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // The thread holds a bare `this`, not a share of the state, so it must be joined before the
    // members it reads go away.
    reaper_wake_.notify_all();
    if (reaper_.joinable()) reaper_.join();
  }

  const PoolOptions& options() const { return options_; }

  Status open_first() {
    auto conn = TRY(Connection::open(options_.connection));
    std::lock_guard lock(mutex_);
    ++size_;
    idle_.push_back({std::move(conn), Clock::now()});
    return {};
  }

  void start_reaper() {
    if (!options_.idle_timeout && !options_.max_lifetime) return;
    reaper_ = std::thread([this] { reap_loop(); });
  }

  Result<Lease> acquire(const std::shared_ptr<PoolState>& self) {
    std::unique_lock lock(mutex_);
    if (closed_) return err(std::string(kPoolClosed));
    std::unique_ptr<Connection> conn;
    bool may_open = false;
    // Newcomers queue behind earlier waiters, so waiting is first come, first served.
    if (waiters_.empty()) {
      conn = take_idle_locked();
      if (!conn && size_ < options_.max_connections) {
        // The slot is counted before the connection exists, so callers opening at the same time,
        // with the lock released, cannot go past max_connections together.
        ++size_;
        may_open = true;
      }
    }
    if (!conn && !may_open) {
      Waiter waiter;
      waiters_.push_back(&waiter);
      // One deadline covers the whole wait, so a spurious wake-up does not restart the time-out.
      auto deadline = Clock::now() + options_.acquire_timeout;
      while (!waiter.served && !closed_) {
        if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout) break;
      }
      // `served` decides, not the time-out: a connection handed over just as the deadline passes
      // is still taken.
      if (!waiter.served) {
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
        return err(std::string(closed_ ? kPoolClosed : kPoolTimedOut));
      }
      conn = std::move(waiter.conn);
      may_open = waiter.may_open;
    }
    lock.unlock();

    if (conn && options_.test_before_acquire && !passes_test(*conn)) {
      conn.reset();
      may_open = true;  // keep the slot and open a fresh connection in its place
    }
    if (may_open) {
      auto opened = Connection::open(options_.connection);
      if (!opened.ok()) {
        lock.lock();
        --size_;
        // The failed open gives up its slot, and the first waiter gets to try an open of its own
        // instead of waiting for a lease to return.
        serve_next_with_slot_locked();
        closed_wake_.notify_all();
        return opened.release_error();
      }
      conn = std::move(opened).value();
    }
    return Lease(self, std::move(conn));
  }

  void give_back(std::unique_ptr<Connection> conn) {
    std::unique_ptr<Connection> discard;
    {
      std::lock_guard lock(mutex_);
      bool expired = options_.max_lifetime && Clock::now() - conn->opened_at() >= *options_.max_lifetime;
      if (closed_ || expired) {
        discard = std::move(conn);
        --size_;
        // With a limit of 5 reached, size_ has just dropped to 4, and the first waiter takes it
        // back to 5 by opening a new connection. Once closed_ is set nobody is served.
        serve_next_with_slot_locked();
        closed_wake_.notify_all();
      } else if (!waiters_.empty()) {
        Waiter* next = waiters_.front();
        waiters_.pop_front();
        next->conn = std::move(conn);
        next->served = true;
        // Notified under the lock: the Waiter lives on the waiting caller's stack and could be
        // gone as soon as that caller runs.
        next->wake.notify_one();
      } else {
        idle_.push_back({std::move(conn), Clock::now()});
        // With nothing idle the reaper sleeps without a deadline, so it has to be woken to work
        // one out for this entry.
        reaper_wake_.notify_all();
      }
    }
  }

  std::shared_ptr<PoolAttachment> attachment(const char* kind,
                                             const std::function<std::unique_ptr<PoolAttachment>()>& make) {
    std::lock_guard lock(mutex_);
    if (closed_) return nullptr;
    auto& slot = attachments_[kind];
    // `make` runs with mutex_ held, so it must not call back into this pool.
    if (!slot) slot = make();
    return slot;
  }

  void close() {
    std::vector<std::unique_ptr<Connection>> discard;
    std::map<std::string, std::shared_ptr<PoolAttachment>> attachments;
    std::unique_lock lock(mutex_);
    closed_ = true;
    // Taken out under the lock but closed without it, because closing may wait for an attachment's
    // user, who may need the pool meanwhile. attachment() makes no new ones after closed_ is set.
    attachments.swap(attachments_);
    lock.unlock();
    // Each waits for its user of the moment, so nothing of it reads the file
    // once close returns.
    for (auto& [kind, attached] : attachments) {
      std::lock_guard hold(attached->mutex);
      if (!attached->closed) attached->close();
      attached->closed = true;
    }
    lock.lock();
    for (Waiter* waiter : waiters_) waiter->wake.notify_one();
    for (auto& entry : idle_) discard.push_back(std::move(entry.conn));
    size_ -= idle_.size();
    idle_.clear();
    lock.unlock();
    discard.clear();
    lock.lock();
    // Leases still out and opens under way are counted in size_, so a caller holding a lease of
    // this pool would wait here for itself.
    closed_wake_.wait(lock, [this] { return size_ == 0; });
  }

  bool is_closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return size_;
  }
  std::size_t idle_count() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
  }
  std::size_t waiting_count() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
  }

 private:
  struct Idle {
    std::unique_ptr<Connection> conn;
    Clock::time_point since;
  };
  struct Waiter {
    std::condition_variable wake;
    std::unique_ptr<Connection> conn;
    bool may_open = false;
    bool served = false;
  };

  bool expired(const Idle& entry, Clock::time_point now) const {
    if (options_.max_lifetime && now - entry.conn->opened_at() >= *options_.max_lifetime) return true;
    return options_.idle_timeout && now - entry.since >= *options_.idle_timeout;
  }

  // The most recently used idle connection, so the others can time out.
  std::unique_ptr<Connection> take_idle_locked() {
    auto now = Clock::now();
    while (!idle_.empty()) {
      Idle entry = std::move(idle_.back());
      idle_.pop_back();
      if (!expired(entry, now)) return std::move(entry.conn);
      --size_;
    }
    return nullptr;
  }

  // A slot came free: the first waiter may open a connection of its own.
  void serve_next_with_slot_locked() {
    if (closed_ || waiters_.empty() || size_ >= options_.max_connections) return;
    Waiter* next = waiters_.front();
    waiters_.pop_front();
    ++size_;
    next->may_open = true;
    next->served = true;
    next->wake.notify_one();
  }

  static bool passes_test(Connection& conn) {
    if (!conn.in_transaction()) return true;
    return conn.exec("ROLLBACK;").ok() && !conn.in_transaction();
  }

  void reap_loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      auto now = Clock::now();
      std::vector<std::unique_ptr<Connection>> discard;
      std::optional<Clock::time_point> next;
      for (auto it = idle_.begin(); it != idle_.end();) {
        if (size_ > options_.min_connections && expired(*it, now)) {
          discard.push_back(std::move(it->conn));
          it = idle_.erase(it);
          --size_;
          continue;
        }
        auto due = next_due(*it);
        if (!next || due < *next) next = due;
        ++it;
      }
      if (!discard.empty()) {
        serve_next_with_slot_locked();
        closed_wake_.notify_all();
        lock.unlock();
        discard.clear();
        lock.lock();
        // The lock was released while the connections closed, so the list is scanned again before
        // any sleep.
        continue;
      }
      if (next) {
        reaper_wake_.wait_until(lock, *next);
      } else {
        reaper_wake_.wait(lock);
      }
    }
  }

  // The earlier of the two limits: an entry idle since 10:00:00 with a 30 s idle time-out, opened
  // at 09:30:10 with a 30 min lifetime, is due at 10:00:10, not 10:00:30.
  Clock::time_point next_due(const Idle& entry) const {
    auto due = Clock::time_point::max();
    if (options_.idle_timeout) due = std::min(due, entry.since + *options_.idle_timeout);
    if (options_.max_lifetime) due = std::min(due, entry.conn->opened_at() + *options_.max_lifetime);
    return due;
  }

  const PoolOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable closed_wake_;
  std::condition_variable reaper_wake_;
  std::deque<Idle> idle_;
  std::deque<Waiter*> waiters_;
  std::map<std::string, std::shared_ptr<PoolAttachment>> attachments_;
  std::size_t size_ = 0;
  bool closed_ = false;
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace detail

Lease::Lease(std::shared_ptr<detail::PoolState> pool, std::unique_ptr<Connection> conn)
    : pool_(std::move(pool)), conn_(std::move(conn)) {}

Lease& Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    // The connection held so far goes back first; overwriting conn_ would destroy it without
    // telling the pool, and its slot would stay counted.
    give_back();
    pool_ = std::move(other.pool_);
    conn_ = std::move(other.conn_);
  }
  return *this;
}

Lease::~Lease() { give_back(); }

void Lease::give_back() {
  if (pool_ && conn_) pool_->give_back(std::move(conn_));
  pool_.reset();
}

Result<Pool> Pool::open(PoolOptions options) {
  auto state = std::make_shared<detail::PoolState>(std::move(options));
  TRY(state->open_first());
  state->start_reaper();
  return Pool(std::move(state));
}

Result<Lease> Pool::acquire() const {
  if (!state_) return err(std::string(kPoolClosed));
  // The lease gets its own share of the state, which therefore outlives the last handle while a
  // connection is on loan.
  return state_->acquire(state_);
}

void Pool::close() const {
  if (state_) state_->close();
}

bool Pool::is_closed() const { return !state_ || state_->is_closed(); }
std::size_t Pool::size() const { return state_ ? state_->size() : 0; }
std::size_t Pool::idle_count() const { return state_ ? state_->idle_count() : 0; }
std::size_t Pool::waiting_count() const { return state_ ? state_->waiting_count() : 0; }

std::shared_ptr<PoolAttachment> Pool::attachment_of(
    const char* kind, const std::function<std::unique_ptr<PoolAttachment>()>& make) const {
  return state_ ? state_->attachment(kind, make) : nullptr;
}

const PoolOptions& Pool::options() const {
  static const PoolOptions none;
  return state_ ? state_->options() : none;
}

}  // namespace tesmora::db
