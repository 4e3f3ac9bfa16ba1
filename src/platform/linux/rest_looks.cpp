#include "platform/linux/rest_looks.h"

#include <vector>

namespace tesmora::platform::linux_backend {
namespace {

// A pointer counts as resting once it has not moved for this long: shorter
// than any pause a person makes before clicking on what they aimed at,
// longer than the gaps between the motion events of one movement.
constexpr std::chrono::milliseconds kRest{40};

}  // namespace

void RestLooks::pointer_moved(int x, int y) {
  {
    std::lock_guard lock(mutex_);
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    ++changes_;
  }
  wake_.notify_all();
}

void RestLooks::changed() {
  {
    std::lock_guard lock(mutex_);
    ++changes_;
  }
  wake_.notify_all();
}

uint64_t RestLooks::changes() {
  std::lock_guard lock(mutex_);
  return changes_;
}

int RestLooks::add(Listener listener) {
  std::lock_guard lock(mutex_);
  const int id = next_id_++;
  listeners_[id] = Entry{std::move(listener), false};
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
  }
  return id;
}

void RestLooks::remove(int id) {
  std::thread ended;
  {
    std::lock_guard calling(calling_);
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
    if (listeners_.empty() && thread_.joinable()) {
      stopping_ = true;
      ended = std::move(thread_);
    }
  }
  wake_.notify_all();
  if (ended.joinable()) ended.join();
}

void RestLooks::follow(int id, bool on) {
  {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(id);
    if (it == listeners_.end()) return;
    it->second.following = on;
    // A new recording looks afresh at where the pointer rests now.
    if (on) looked_changes_ = UINT64_MAX;
  }
  wake_.notify_all();
}

bool RestLooks::anyone_following() const {
  for (const auto& [id, entry] : listeners_)
    if (entry.following) return true;
  return false;
}

bool RestLooks::wait_for_look_at(int x, int y, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return looked_.wait_for(lock, limit, [&] { return x_ == x && y_ == y && looked_changes_ == changes_; });
}

void RestLooks::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (anyone_following() && x_ >= 0 && looked_changes_ != changes_); });
    if (stopping_) return;
    // Rest first: every change starts the wait again.
    const uint64_t seen = changes_;
    if (wake_.wait_for(lock, kRest, [&] { return stopping_ || changes_ != seen; })) continue;
    const int x = x_, y = y_;
    lock.unlock();
    {
      // Taken under `calling_`, which remove() holds too: no listener is
      // called once it has been removed.
      std::lock_guard calling(calling_);
      std::vector<Listener> following;
      {
        std::lock_guard again(mutex_);
        for (const auto& [id, entry] : listeners_)
          if (entry.following) following.push_back(entry.listener);
      }
      // Side by side: one service's look (the screen's frame) must not hold
      // up another's (the element under the pointer) until after the press.
      std::vector<std::thread> looks;
      for (std::size_t i = 1; i < following.size(); ++i) looks.emplace_back([&, i] { following[i](x, y, seen); });
      if (!following.empty()) following.front()(x, y, seen);
      for (auto& look : looks) look.join();
    }
    lock.lock();
    looked_changes_ = seen;
    looked_.notify_all();
  }
}

RestLooks& rest_looks() {
  static RestLooks looks;
  return looks;
}

}  // namespace tesmora::platform::linux_backend
