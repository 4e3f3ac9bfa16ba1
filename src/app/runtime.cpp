/*
 * Runs tasks on an asio thread pool; a flag guarded by the mutex, with a condition variable, lets
 * shutdown end loops that sleep between rounds.
 */
#include "app/runtime.h"

#include <cstdio>
#include <exception>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace tesmora::app {

Runtime::Runtime(std::size_t threads) : pool_(std::make_unique<asio::thread_pool>(threads)) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn_raw(std::function<void()> task) { asio::post(*pool_, std::move(task)); }

void Runtime::spawn(std::string name, std::function<void()> task) {
  spawn_raw([name = std::move(name), task = std::move(task)]() {
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "%s: unknown error\n", name.c_str());
    }
  });
}

bool Runtime::sleep_for(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // wait_for returns the flag, so a full sleep gives true and a stop gives false.
  return !wake_.wait_for(lock, duration, [this] { return stopping_; });
}

bool Runtime::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void Runtime::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (joined_) return;
    stopping_ = true;
    joined_ = true;
  }
  // Sleepers are woken before the join, which waits for running tasks: a loop left in sleep_for
  // would hold it up for the rest of its sleep.
  wake_.notify_all();
  pool_->stop();
  pool_->join();
}

}  // namespace tesmora::app
