/*
 * Turns step counts into a fraction and sends it as an event, either for a single guide or, when a
 * shared mark is given, for the guide's place in a bulk export.
 */
#include "exporter/export_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "util/f32_text.h"
#include "util/saturate.h"

namespace tesmora::exporter {
namespace {

void send_quietly(const EventSender& send, std::string_view event, float fraction) {
  if (!send) return;
  try {
    send(event, f32_json(fraction));
  } catch (...) {
    // A window that cannot be told is no reason to stop an export.
  }
}

}  // namespace

void emit_export_progress(const EventSender& send, const BulkProgress* bulk, uint64_t done, uint64_t total) {
  if (!bulk || !bulk->high_water_mark) {
    // A total of 0 counts as 1 to avoid dividing by zero; 4 of 4 steps is sent as 0.99.
    const uint64_t divisor = total == 0 ? 1 : total;
    float fraction = static_cast<float>(done) / static_cast<float>(divisor);
    fraction = std::min(fraction, 0.99f);
    send_quietly(send, kExportProgressEvent, fraction);
    return;
  }
  const uint64_t divisor = bulk->total == 0 ? 1 : bulk->total;
  float fraction = static_cast<float>(done + bulk->offset) / static_cast<float>(divisor);
  fraction = std::min(fraction, 1.0f);
  const uint32_t mark = sat_u32(std::floor(fraction * 1'000'000.0f));
  uint32_t seen = bulk->high_water_mark->load();
  // A failed exchange reloads `seen`, so after the loop it holds the mark this call met: 375000
  // against 500000 leaves the mark alone and sends nothing.
  while (!bulk->high_water_mark->compare_exchange_weak(seen, std::max(seen, mark))) {
  }
  if (mark > seen) send_quietly(send, kBulkExportProgressEvent, fraction);
}

}  // namespace tesmora::exporter
