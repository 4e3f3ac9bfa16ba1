#pragma once

// The asynchronous runtime: the worker threads that run every task command
// and every background task. Command bodies block (database waits, HTTP,
// the headless browser, file work), so a body never waits for a free
// worker: when none is idle a new one starts, up to a cap far above any
// real load; workers beyond the core ones end after a while without work.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace tesmora::core {

class Runtime {
 public:
  static constexpr std::size_t kCoreThreads = 4;
  static constexpr std::size_t kMaxThreads = 512;
  static constexpr std::chrono::seconds kIdleKeepAlive{10};

  explicit Runtime(std::size_t max_threads = kMaxThreads);
  ~Runtime();  // shutdown()
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts `task` on a worker and returns at once. An exception that escapes
  // the task is written to standard error as "<name>: <text>"; it never ends
  // the process.
  void spawn(std::string name, std::function<void()> task);

  // Runs `body` on a worker and waits for its result (the main thread's
  // start-up). Must not be called from a worker. An exception of the body is
  // rethrown here.
  template <typename F>
  auto block_on(F body) -> decltype(body()) {
    using R = decltype(body());
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    spawn_raw([promise, body = std::move(body)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          body();
          promise->set_value();
        } else {
          promise->set_value(body());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future.get();
  }

  // Sleeps on a worker for `duration`; returns false at once, without waiting
  // longer, when the runtime is shutting down. Loops that run for the life of
  // the process wait through this so that shutdown can end them.
  bool sleep_for(std::chrono::milliseconds duration);

  bool stopping() const;

  // Marks the runtime as stopping (sleeps end, queued tasks are dropped
  // unless `finish_queued`) and waits up to `grace` for the tasks to end;
  // true when none runs any more (milliseconds::max() waits as long as they
  // take). Tasks are never interrupted.
  bool stop(std::chrono::milliseconds grace, bool finish_queued = false);

  // Ends the runtime: queued tasks that have not started are dropped, running
  // ones are waited for. Called once the shell's event loop has ended.
  void shutdown();

 private:
  void spawn_raw(std::function<void()> task);
  void work(std::list<std::thread>::iterator self);
  void reap_locked();

  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;        // sleepers: the runtime is stopping
  std::condition_variable tasks_done_;  // stop(): the last running task ended
  std::condition_variable work_ready_;  // idle workers: a task was queued or the runtime is stopping
  std::deque<std::function<void()>> queue_;
  std::list<std::thread> threads_;
  std::vector<std::list<std::thread>::iterator> finished_;  // ended workers, joined on the next spawn
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
  bool draining_ = false;  // stopping, but queued tasks still run
  bool joined_ = false;
};

}  // namespace tesmora::core
