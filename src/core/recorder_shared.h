#pragma once

// The state shared by the input hook thread, the capture tasks and the
// recording commands. One instance lives for the whole process; it is never
// reset as a whole, the commands reset single fields. Scalars are atomics
// (sequentially consistent); the typing context sits behind mutexes, always
// locked through lock_state in the order typing_buffer, typing_window,
// typing_point, typing_noun.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/point.h"
#include "core/recorder_tuning.h"
#include "util/guarded.h"

namespace tesmora::recorder {

struct RecorderShared {
  explicit RecorderShared(RecorderTuning tuning = {}) : tuning(std::move(tuning)) {}

  const RecorderTuning tuning;

  Guarded<std::string> typing_buffer;                 // the current typing run
  Guarded<std::optional<std::string>> typing_window;  // focused element when the run began
  Guarded<std::optional<Point>> typing_point;         // its centre
  // Its kind, for a field without a usable description: the run is told by
  // the field it was typed into, not by whatever has the focus when the run
  // is stored (often the field whose click ended it). Taken after
  // typing_point.
  Guarded<std::optional<std::string>> typing_noun;
  // The focused element was a password field when the run began: the run is
  // stored masked.
  std::atomic<bool> typing_secret{false};

  std::atomic<uint64_t> last_click_ms{0};     // wall clock of the last single left click; 0: none
  std::atomic<uint64_t> click_generation{0};  // raised for every left click
  // The generation of the last single left click, and of the single click
  // that a double click completed (whose task then drops itself).
  std::atomic<uint64_t> last_single_click_generation{0};
  std::atomic<uint64_t> superseded_click_generation{0};
  std::atomic<uint64_t> pending_captures{0};
  std::atomic<int32_t> pointer_x{0};
  std::atomic<int32_t> pointer_y{0};
  std::atomic<int32_t> last_click_x{0};
  std::atomic<int32_t> last_click_y{0};
  std::atomic<int32_t> next_order_index{-1};  // last order handed out; -1: none
  std::atomic<int32_t> captured_click_x{0};
  std::atomic<int32_t> captured_click_y{0};
  // True from the start of a recording until it is stopped; pausing leaves it.
  std::atomic<bool> is_active{false};
  std::atomic<bool> is_paused{false};
  std::atomic<bool> ctrl_down{false};
  std::atomic<bool> alt_down{false};
  std::atomic<bool> shift_down{false};
  std::atomic<bool> win_down{false};
  std::atomic<bool> win_combo_used{false};
  std::atomic<bool> click_captured{false};
};

// The numbering rule at hand-over: nullopt while no recording numbers steps,
// else the next order.
std::optional<int32_t> take_order_at_handover(RecorderShared& shared);

// Raises next_order_index by one and answers the new value; at the largest
// position it stays there (steps beyond share the last position), so the
// counter never wraps into the negative sentinel range.
int32_t raise_order_index(RecorderShared& shared);

}  // namespace tesmora::recorder
