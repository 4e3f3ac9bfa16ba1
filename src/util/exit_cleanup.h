#pragma once

// Work to undo when the process ends while tasks still run: a program that
// quits does not wait for a long export or fetch, but the temporary files
// and helper processes of that work must not outlive it. Each piece of
// running work registers what undoes it and withdraws that when it ends by
// itself.

#include <cstdint>
#include <functional>

namespace tesmora::exit_cleanup {

using Id = std::uint64_t;

// Registers `undo`; it must not throw and must not register or withdraw.
Id add(std::function<void()> undo);
// Withdraws what `add` registered; waits while a run of the cleanups is under
// way, so that after it returns nothing of the work is being undone.
void remove(Id id);
// Runs every registered cleanup once (newest first) and withdraws them.
void run_all();

// Registers on construction, withdraws on destruction (or on dismiss()).
class Guard {
 public:
  explicit Guard(std::function<void()> undo) : id_(add(std::move(undo))) {}
  ~Guard() { dismiss(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  void dismiss() {
    if (id_ != 0) remove(id_);
    id_ = 0;
  }

 private:
  Id id_;
};

}  // namespace tesmora::exit_cleanup
