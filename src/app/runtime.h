#pragma once

// The asynchronous runtime: a pool of worker threads that runs every task
// command and every background task. Command bodies may block (database
// waits, HTTP, file work), so the pool is sized for bodies that wait rather
// than for the number of cores.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace asio {
class thread_pool;
}

namespace tesmora::app {

class Runtime {
 public:
  static constexpr std::size_t kDefaultThreads = 16;

  explicit Runtime(std::size_t threads = kDefaultThreads);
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

  // Ends the runtime: queued tasks that have not started are dropped, running
  // ones are waited for. Called once the shell's event loop has ended.
  void shutdown();

 private:
  void spawn_raw(std::function<void()> task);

  std::unique_ptr<asio::thread_pool> pool_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool joined_ = false;
};

}  // namespace tesmora::app
