#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tesmora::recorder {

// The recorder's state as the page sees it.
struct RecordingStatus {
  bool is_active = false;
  bool is_paused = false;
  std::optional<std::string> project_id;
};

// {"is_active":..,"is_paused":..,"project_id":string|null}, in this order.
nlohmann::ordered_json to_json(const RecordingStatus& status);

}  // namespace tesmora::recorder
