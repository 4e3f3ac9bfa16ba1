#pragma once

// Looks taken while the pointer rests, before a button goes down. A quick
// click (a touchpad tap, a synthetic click) reaches the program under the
// pointer together with our record of its press, and the program may have
// closed its menu or dialog before any look after the press is taken. So
// the services that describe a click (the element, the screen) take a look
// of their own each time the pointer comes to rest while a recording runs;
// a press on the same point with nothing changed since (no move, key,
// wheel, map or unmap) is then answered from that look.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace tesmora::platform::linux_backend {

class RestLooks {
 public:
  // Called on the looks' own thread with the point and the change count
  // the look belongs to.
  using Listener = std::function<void(int x, int y, uint64_t changes)>;

  // On the input thread.
  void pointer_moved(int x, int y);
  // A key, the wheel, a window mapped or unmapped: what lies under a
  // resting pointer may have changed.
  void changed();
  uint64_t changes();

  int add(Listener listener);
  // Waits for a call of that listener that is under way.
  void remove(int id);
  void follow(int id, bool on);

  // For tests: until every following listener has looked at (x, y) with
  // nothing changed since, at most `limit`.
  bool wait_for_look_at(int x, int y, std::chrono::milliseconds limit);

 private:
  struct Entry {
    Listener listener;
    bool following = false;
  };
  void run();
  bool anyone_following() const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable looked_;
  // Held while listeners are called, so that remove() can wait for them.
  std::mutex calling_;
  std::map<int, Entry> listeners_;
  int next_id_ = 1;
  int x_ = -1, y_ = -1;
  uint64_t changes_ = 0;
  // The change count the last complete look belongs to.
  uint64_t looked_changes_ = UINT64_MAX;
  bool stopping_ = false;
  std::thread thread_;
};

// The one of this process: the input backend feeds it, the accessibility and
// screen backends listen.
RestLooks& rest_looks();

// What one service saw at a rest.
template <class T>
struct RestLook {
  int x = 0, y = 0;
  uint64_t changes = 0;
  T value;
};

// The newest look, and the one the last press was made on: the looks taken
// after a click changed the screen must not push out what the click is to
// be described by.
template <class T>
class KeptLooks {
 public:
  // `pressed`: the change count at the last press, if one is remembered.
  void keep(RestLook<T> look, std::optional<uint64_t> pressed) {
    if (newest_ && pressed == newest_->changes) pressed_ = std::move(newest_);
    newest_ = std::move(look);
  }
  const T* find(int x, int y, std::optional<uint64_t> changes) const {
    if (!changes) return nullptr;
    for (const auto* look : {&newest_, &pressed_})
      if (*look && (*look)->x == x && (*look)->y == y && (*look)->changes == *changes) return &(*look)->value;
    return nullptr;
  }
  void clear() {
    newest_.reset();
    pressed_.reset();
  }

 private:
  std::optional<RestLook<T>> newest_;
  std::optional<RestLook<T>> pressed_;
};

}  // namespace tesmora::platform::linux_backend
