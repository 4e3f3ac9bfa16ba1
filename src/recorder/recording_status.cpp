#include "recorder/recording_status.h"

namespace tesmora::recorder {

nlohmann::ordered_json to_json(const RecordingStatus& status) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["is_active"] = status.is_active;
  json["is_paused"] = status.is_paused;
  json["project_id"] = status.project_id ? nlohmann::ordered_json(*status.project_id) : nullptr;
  return json;
}

}  // namespace tesmora::recorder
