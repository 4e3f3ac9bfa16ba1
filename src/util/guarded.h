#pragma once

// A value behind a plain mutex that remembers a holder that failed.
//
// std::mutex has no notion of a holder ending abnormally, so the guard does
// it: a guard released while an exception unwinds the stack marks its mutex
// poisoned, and every later lock_state on it fails with "Mutex is poisoned"
// without touching the value, which may have been left half-changed.

#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "util/result.h"

namespace tesmora {

inline constexpr std::string_view kMutexPoisoned = "Mutex is poisoned";

template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          unwinding_at_start_(other.unwinding_at_start_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > unwinding_at_start_) {
        owner_->poisoned_.store(true);
      }
    }

    // Like a smart pointer: a const guard still reaches the value it holds.
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    explicit Guard(Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), unwinding_at_start_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int unwinding_at_start_;
  };

  // Waits for the mutex; fails with "Mutex is poisoned" (and releases it at
  // once) when an earlier holder ended abnormally.
  Result<Guard> lock() {
    Guard guard(*this);
    if (poisoned_.load()) return err(std::string(kMutexPoisoned));
    return Result<Guard>(std::move(guard));
  }

  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

// Every plain mutex of the core is locked through this.
template <typename T>
Result<typename Guarded<T>::Guard> lock_state(Guarded<T>& guarded) {
  return guarded.lock();
}

}  // namespace tesmora
