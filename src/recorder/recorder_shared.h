#pragma once

// The recorder state shared by the input hook thread, the capture tasks and
// the application state. One instance per process, made before anything else
// of the core runs and handed around by reference count.

#include <atomic>
#include <cstdint>

namespace tesmora::recorder {

struct RecorderShared {
  // True from the start of a recording until it is stopped; pausing leaves it.
  std::atomic<bool> is_active{false};
  std::atomic<bool> is_paused{false};
  // Capture tasks handed an action and not finished yet.
  std::atomic<uint32_t> pending_captures{0};
};

}  // namespace tesmora::recorder
