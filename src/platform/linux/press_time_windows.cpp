#include "platform/linux/press_time_windows.h"

#include <algorithm>

#include "platform/linux/rest_looks.h"

namespace tesmora::platform::linux_backend {
namespace {

// A description of a click asks within moments of its press.
constexpr std::chrono::seconds kPressMemory{5};
// Windows mapped while one press is remembered; more are not expected.
constexpr std::size_t kMaxMappedKept = 64;

// The program of a top-level window and its title, read while the process
// still runs (a dialog's program may end with the click).
std::optional<PressTimeWindows::Process> process_of(Display* display, const TopLevel& top) {
  auto pid = window_pid(display, top.client);
  if (!pid) return std::nullopt;
  PressTimeWindows::Process out{executable_of(*pid), window_title(display, top.client)};
  if (out.executable_path.empty()) return std::nullopt;
  return out;
}

}  // namespace

void PressTimeWindows::button_pressed(Display* display, int x, int y, unsigned long server_time) {
  // One round trip on the input thread's own connection, before the program
  // under the pointer has had time to answer the press.
  std::optional<TopLevel> top = top_level_at(display, x, y);
  std::optional<Process> process = top ? process_of(display, *top) : std::nullopt;
  const uint64_t changes = rest_looks().changes();
  std::lock_guard lock(mutex_);
  // A tap may have ended its window (a dialog's button) before that look:
  // the window under the pointer when it came to rest, with nothing changed
  // since, is the one pressed.
  if (rested_ && rested_->x == x && rested_->y == y && rested_->changes == changes && rested_->process)
    process = rested_->process;
  ++presses_;
  changes_ = changes;
  server_time_ = server_time;
  process_ = std::move(process);
  known_ = true;
  x_ = x;
  y_ = y;
  at_ = std::chrono::steady_clock::now();
  top_ = top;
  mapped_since_.clear();
}

void PressTimeWindows::rested(Display* display, int x, int y, uint64_t changes) {
  const uint64_t before = presses();
  std::optional<TopLevel> top = top_level_at(display, x, y);
  Rested at{x, y, changes, top ? process_of(display, *top) : std::nullopt};
  const uint64_t changes_now = rest_looks().changes();
  std::lock_guard lock(mutex_);
  // Overtaken by a press or a change: what was read may be after them.
  if (presses_ != before || changes_now != changes) return;
  rested_ = std::move(at);
}

uint64_t PressTimeWindows::presses() {
  std::lock_guard lock(mutex_);
  return presses_;
}

void PressTimeWindows::window_mapped(XWindow window) {
  std::lock_guard lock(mutex_);
  if (!known_ || mapped_since_.size() >= kMaxMappedKept) return;
  if (std::find(mapped_since_.begin(), mapped_since_.end(), window) == mapped_since_.end())
    mapped_since_.push_back(window);
}

std::optional<uint64_t> PressTimeWindows::changes_at_press(int x, int y) {
  std::lock_guard lock(mutex_);
  if (!known_ || x != x_ || y != y_ || std::chrono::steady_clock::now() - at_ > kPressMemory) return std::nullopt;
  return changes_;
}

std::optional<PressTimeWindows::Process> PressTimeWindows::process_at_press(int x, int y) {
  std::lock_guard lock(mutex_);
  if (!known_ || !process_ || x != x_ || y != y_ || std::chrono::steady_clock::now() - at_ > kPressMemory)
    return std::nullopt;
  return process_;
}

std::optional<unsigned long> PressTimeWindows::server_time_at_press(int x, int y) {
  std::lock_guard lock(mutex_);
  if (!known_ || x != x_ || y != y_ || std::chrono::steady_clock::now() - at_ > kPressMemory) return std::nullopt;
  return server_time_;
}

std::optional<uint64_t> PressTimeWindows::changes_at_last_press() {
  std::lock_guard lock(mutex_);
  if (!known_ || std::chrono::steady_clock::now() - at_ > kPressMemory) return std::nullopt;
  return changes_;
}

std::optional<std::optional<TopLevel>> PressTimeWindows::top_level_at_press(Display* display, int x, int y) {
  std::optional<TopLevel> top;
  std::vector<XWindow> leave_out;
  {
    std::lock_guard lock(mutex_);
    if (!known_ || x != x_ || y != y_ || std::chrono::steady_clock::now() - at_ > kPressMemory) return std::nullopt;
    top = top_;
    leave_out = mapped_since_;
  }
  auto left_out = [&](const TopLevel& t) {
    return std::find(leave_out.begin(), leave_out.end(), t.frame) != leave_out.end() ||
           std::find(leave_out.begin(), leave_out.end(), t.client) != leave_out.end();
  };
  // The program was quicker than the look at the press: what it mapped is
  // left out of a fresh look.
  if (top && left_out(*top)) return top_level_at(display, x, y, leave_out);
  return top;
}

PressTimeWindows& press_time_windows() {
  static PressTimeWindows windows;
  return windows;
}

}  // namespace tesmora::platform::linux_backend
