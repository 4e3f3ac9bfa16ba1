#include "recorder/recorder_shared.h"

namespace tesmora::recorder {

std::optional<int32_t> take_order_at_handover(RecorderShared& shared) {
  // The test and the raise are two atomic operations: start_recording
  // stores the first index before it sets is_active, so a running
  // recording never shows -1 here.
  if (shared.next_order_index.load() == -1) return std::nullopt;
  return shared.next_order_index.fetch_add(1) + 1;
}

}  // namespace tesmora::recorder
