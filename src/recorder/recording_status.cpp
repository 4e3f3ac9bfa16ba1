/*
 * Turns the recording state into JSON; the ordered object keeps the keys in the order they are
 * assigned here.
 */
#include "recorder/recording_status.h"

namespace tesmora::recorder {

nlohmann::ordered_json to_json(const RecordingStatus& status) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["is_active"] = status.is_active;
  out["is_paused"] = status.is_paused;
  out["project_id"] = status.project_id ? nlohmann::ordered_json(*status.project_id) : nullptr;
  return out;
}

}  // namespace tesmora::recorder
