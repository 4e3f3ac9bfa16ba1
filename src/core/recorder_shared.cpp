#include "core/recorder_shared.h"

#include <limits>

namespace tesmora::recorder {

std::optional<int32_t> take_order_at_handover(RecorderShared& shared) {
  // The test and the raise are two atomic operations: start_recording
  // stores the first index before it sets is_active, so a running
  // recording never shows -1 here.
  if (shared.next_order_index.load() == -1) return std::nullopt;
  return raise_order_index(shared);
}

int32_t raise_order_index(RecorderShared& shared) {
  int32_t current = shared.next_order_index.load();
  for (;;) {
    const int32_t next = current == std::numeric_limits<int32_t>::max() ? current : current + 1;
    if (shared.next_order_index.compare_exchange_weak(current, next)) return next;
  }
}

}  // namespace tesmora::recorder
