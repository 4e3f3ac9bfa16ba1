/*
 * Runs queued tasks on a pool of threads that grows on demand. spawn_raw wakes a parked worker or
 * starts a new one, and each worker loops in work, taking tasks in order and running them with
 * mutex_ released. A surplus worker that idles out lists itself in finished_ for the next spawn to
 * join. stop waits for tasks, shutdown for threads.
 */
#include "core/runtime.h"

#include <pthread.h>

#include <cstdio>
#include <exception>

namespace tesmora::core {

Runtime::Runtime(std::size_t max_threads) : max_threads_(max_threads < 1 ? 1 : max_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::reap_locked() {
  for (auto it : finished_) {
    it->join();  // the worker has left its loop; it only returns
    threads_.erase(it);
  }
  finished_.clear();
}

void Runtime::spawn_raw(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_ && !draining_) return;
  reap_locked();
  queue_.push_back(std::move(task));
  // idle_ still counts workers that were notified but have not woken, and their tasks are still
  // queued, so the two compare fairly. With two idle workers, a quick third task makes the queue 3
  // long and starts a thread.
  if (idle_ >= queue_.size()) {
    work_ready_.notify_one();
    return;
  }
  if (threads_.size() >= max_threads_) return;  // waits for the next free worker
  threads_.emplace_back();
  // The new worker blocks on mutex_ until this lock goes, so its list slot holds the thread before
  // it can use self.
  auto self = std::prev(threads_.end());
  *self = std::thread([this, self] { work(self); });
}

void Runtime::work(std::list<std::thread>::iterator self) {
  pthread_setname_np(pthread_self(), "tesmora-worker");
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty() && (!stopping_ || draining_)) {
      auto task = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      lock.unlock();
      task();
      task = nullptr;  // captured state goes before the count drops
      lock.lock();
      if (--running_ == 0 && stopping_ && queue_.empty()) tasks_done_.notify_all();
      continue;
    }
    if (stopping_) break;
    // The core workers wait for work for ever; the others end once they have
    // been idle for the keep-alive time and are still beyond the core.
    auto live = [this] { return threads_.size() - finished_.size(); };
    bool timed_out = false;
    ++idle_;
    if (live() <= kCoreThreads) {
      work_ready_.wait(lock);
    } else {
      timed_out = !work_ready_.wait_for(lock, kIdleKeepAlive, [this] { return stopping_ || !queue_.empty(); });
    }
    --idle_;
    if (timed_out && live() > kCoreThreads) break;
  }
  // While stopping, the handle stays in threads_ for shutdown to join.
  if (!stopping_) finished_.push_back(self);
}

void Runtime::spawn(std::string name, std::function<void()> task) {
  // work catches nothing, and an exception that leaves a thread's function ends the process.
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
  return !wake_.wait_for(lock, duration, [this] { return stopping_; });
}

bool Runtime::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool Runtime::stop(std::chrono::milliseconds grace, bool finish_queued) {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  draining_ = finish_queued;
  if (!finish_queued) queue_.clear();
  wake_.notify_all();
  work_ready_.notify_all();
  auto done = [this] { return running_ == 0 && queue_.empty(); };
  // Adding the largest duration to the current time would overflow, so it takes the untimed wait.
  if (grace == std::chrono::milliseconds::max()) {
    tasks_done_.wait(lock, done);
    return true;
  }
  return tasks_done_.wait_for(lock, grace, done);
}

void Runtime::shutdown() {
  std::list<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    if (joined_) return;
    stopping_ = true;
    joined_ = true;
    queue_.clear();
    finished_.clear();
    threads.swap(threads_);
  }
  wake_.notify_all();
  work_ready_.notify_all();
  // Joined without mutex_, which the workers need to leave their loop.
  for (auto& thread : threads) thread.join();
}

}  // namespace tesmora::core
