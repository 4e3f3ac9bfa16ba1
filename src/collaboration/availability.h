#pragma once

// May a shared guide be opened for editing here? Only while the machine is
// online, the team folder is reachable and the guide's project.json is
// there, downloaded and not newer than the library cache.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "collaboration/guide_rows.h"
#include "collaboration/project_file.h"
#include "core/app.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::collaboration {

enum class AvailabilityReason {
  NetworkOffline,
  LibraryOffline,
  LibraryNotReady,
  ContentMissing,
  ContentNotSynced,
  ContentOutdated,
  // The guide's file will not read as it is; `damaged_file` names it.
  ContentDamaged,
};

std::string_view availability_reason_name(AvailabilityReason reason);
std::string_view availability_reason_message(AvailabilityReason reason);

struct GuideAvailability {
  std::string project_id;
  bool available = false;
  std::optional<AvailabilityReason> reason;
  std::optional<int32_t> cache_version;
  std::optional<int32_t> disk_version;
  // With ContentDamaged: the file, relative to the team folder.
  std::string damaged_file;

  bool operator==(const GuideAvailability&) const = default;
};

// The text of acquire_edit_lock and the page for a damaged guide file.
std::string damaged_file_message(std::string_view file);

nlohmann::ordered_json guide_availability_to_json(const GuideAvailability& availability);

GuideAvailability guide_availability_from_state(bool network_offline, bool library_offline,
                                                const std::filesystem::path& team_folder, int32_t cached_version,
                                                std::string_view guide_id, Timestamp now);
// The state of each guide's project file, by id: read afresh, or kept while
// the watched folder stands still (a guide missing from it is read apart).
using ProjectFileStates = std::map<std::string, ProjectFileStatus, std::less<>>;
std::shared_ptr<const ProjectFileStates> project_file_states(const std::filesystem::path& team_folder,
                                                             const std::vector<GuideVersion>& guides, Timestamp now);

// The same from the state of the guide's project file as already read.
GuideAvailability guide_availability_from_file(bool network_offline, bool library_offline,
                                               const ProjectFileStatus& file, int32_t cached_version,
                                               std::string_view guide_id);

// The team folder cannot be used now: not ready (team_folder_ready), or the
// check did not finish within 3 seconds. One check per folder runs at a
// time; callers meanwhile share its answer.
bool team_folder_offline(core::App& app, const std::filesystem::path& team_folder);

// One record per guide of the cache, both checks run first.
Result<std::vector<GuideAvailability>> list_guide_availability(core::App& app, const db::Pool& local_pool,
                                                               const std::filesystem::path& team_folder,
                                                               const db::Pool& cache);

// The list, refreshed once from the team folder when guides were behind.
Result<std::vector<GuideAvailability>> shared_guide_availability(core::App& app, const db::Pool& local_pool,
                                                                 const std::filesystem::path& team_folder,
                                                                 const db::Pool& cache);

}  // namespace tesmora::collaboration
