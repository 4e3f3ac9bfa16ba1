#pragma once

// The recording state as the page sees it; the answer of
// get_recording_status and the payload of recording_status_changed.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tesmora::recorder {

struct RecordingStatus {
  bool is_active = false;
  bool is_paused = false;
  std::optional<std::string> project_id;
};

// {"is_active":…,"is_paused":…,"project_id":… or null}: all keys, always.
nlohmann::ordered_json to_json(const RecordingStatus& status);

}  // namespace tesmora::recorder
