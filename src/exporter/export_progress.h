#pragma once

// Progress of an export as the page sees it: `export_progress` for a single
// guide (at most 0.99; the command's answer is the end) and
// `bulk_export_progress` inside a bulk export, where a shared high-water mark
// keeps the bar from moving back.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tesmora::exporter {

// Sends one event with its payload to every window. Errors are the sender's
// to drop: progress never fails an export.
using EventSender = std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;

inline constexpr std::string_view kExportProgressEvent = "export_progress";
inline constexpr std::string_view kBulkExportProgressEvent = "bulk_export_progress";

// One guide's place inside a bulk export, in step units (a guide counts
// max(steps, 1)). The mark, in millionths, is shared by all its guides.
struct BulkProgress {
  std::atomic<uint32_t>* high_water_mark = nullptr;
  uint64_t offset = 0;
  uint64_t total = 0;
};

// done of total steps of the current guide (total unused in the bulk form).
void emit_export_progress(const EventSender& send, const BulkProgress* bulk, uint64_t done, uint64_t total);

}  // namespace tesmora::exporter
