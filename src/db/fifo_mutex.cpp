/*
 * Hands out rising ticket numbers and lets each locker in when the number being served reaches its
 * own.
 */
#include "db/fifo_mutex.h"

namespace tesmora::db {

void FifoMutex::lock() {
  std::unique_lock guard(mutex_);
  uint64_t ticket = next_ticket_++;
  turn_.wait(guard, [&] { return serving_ == ticket; });
}

bool FifoMutex::try_lock() {
  std::lock_guard guard(mutex_);
  if (serving_ != next_ticket_) return false;
  ++next_ticket_;
  return true;
}

uint64_t FifoMutex::waiting() {
  std::lock_guard guard(mutex_);
  uint64_t queued = next_ticket_ - serving_;
  return queued == 0 ? 0 : queued - 1;
}

void FifoMutex::unlock() {
  {
    std::lock_guard guard(mutex_);
    ++serving_;
  }
  // All waiters are woken because only the one holding the served ticket can go on.
  turn_.notify_all();
}

}  // namespace tesmora::db
