#pragma once

// The recorder's reach into storage: preparing a guide for a recording,
// and where captured steps go (the guide's database and the storage root of
// its library). The application implements it over the database pools.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace tesmora::recorder {

// The recorder's columns of a new step row; every other column is NULL
// (is_masked false).
struct CapturedStep {
  std::string id;
  std::string project_id;
  int32_t order_index = 0;
  std::string action_type;
  std::string instruction_raw;
  std::string window_title;
  std::string process_name;
  std::string image_path;  // "NONE" without a screenshot
  std::optional<int32_t> click_x;
  std::optional<int32_t> click_y;
};

class RecordingStore {
 public:
  virtual ~RecordingStore() = default;
  // The database part of a start: picks the guide's database, checks its
  // edit lock, creates the guide "Dev Project" when it is missing, and
  // answers the first new order index (after the last step, or
  // `insert_at` after shifting the later steps by 10000).
  virtual Result<int32_t> prepare_guide(const std::string& project_id, const std::optional<std::string>& library_id,
                                        std::optional<int32_t> insert_at) = 0;
  // The guide's database can be reached (checked before any file is written).
  virtual Status check_guide_database(const std::optional<std::string>& library_id,
                                      const std::string& project_id) = 0;
  // The storage folder for the user's own library, else the team folder.
  virtual Result<std::filesystem::path> storage_root(const std::optional<std::string>& library_id) = 0;
  // Inserts the row under the edit-lock check, authored by this user and
  // machine, and marks the guide as changed.
  virtual Status insert_step(const CapturedStep& step, const std::optional<std::string>& library_id) = 0;
};

}  // namespace tesmora::recorder
