#pragma once

// A set that any thread may use without further locking.

#include <mutex>
#include <set>
#include <vector>

namespace tesmora {

template <typename T>
class ConcurrentSet {
 public:
  // False when the value was there already.
  bool insert(const T& value) {
    std::lock_guard lock(mutex_);
    return values_.insert(value).second;
  }
  bool erase(const T& value) {
    std::lock_guard lock(mutex_);
    return values_.erase(value) > 0;
  }
  bool contains(const T& value) const {
    std::lock_guard lock(mutex_);
    return values_.count(value) > 0;
  }
  std::vector<T> snapshot() const {
    std::lock_guard lock(mutex_);
    return {values_.begin(), values_.end()};
  }

 private:
  mutable std::mutex mutex_;
  std::set<T> values_;
};

}  // namespace tesmora
