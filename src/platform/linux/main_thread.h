#pragma once

// The GLib main loop's thread: every GTK and WebKit call happens there.
// Requests from other threads are queued to it and, where an answer is
// needed, waited for.

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace tesmora::platform::linux_backend {

class MainThread {
 public:
  // The calling thread becomes the main thread.
  void adopt();
  bool is_current() const;

  // Whether queued tasks still run; cleared when the loop has ended.
  void set_running(bool running);
  bool running() const { return running_.load(); }

  // Queues a task for the main loop, even when called on the main thread.
  static void post(std::function<void()> task);

  // Runs fn on the main thread and returns its answer; directly when called
  // there, `stopped` when the loop no longer runs.
  template <typename R>
  R call(std::function<R()> fn, R stopped) {
    if (is_current()) return fn();
    if (!running()) return stopped;
    auto promise = std::make_shared<std::promise<R>>();
    auto answer = promise->get_future();
    post([promise, fn = std::move(fn)] { promise->set_value(fn()); });
    return answer.get();
  }

 private:
  std::atomic<std::thread::id> id_{};
  std::atomic<bool> running_{false};
};

}  // namespace tesmora::platform::linux_backend
