#pragma once

// A mutex that serves waiters in the order they arrived and may be held
// across long waits (the edit-lock work on one guide). Unlike std::mutex it
// may be unlocked by another thread than the one that locked it, so a holder
// can hand its guard to another task. Meets Lockable: std::unique_lock works.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tesmora::db {

class FifoMutex {
 public:
  void lock();
  bool try_lock();
  void unlock();
  // Lockers queued behind the holder right now.
  uint64_t waiting();

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  uint64_t next_ticket_ = 0;
  uint64_t serving_ = 0;
};

}  // namespace tesmora::db
