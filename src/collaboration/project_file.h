#pragma once

// A shared guide's project file, <team folder>/projects/<guide id>/project.json:
// the guide row and its steps as pretty JSON, the only record of a team
// library's guides besides their images. Readers are strict (every required
// key, no key twice, only whitespace after the object) because the file
// arrives from other machines and may be half synchronised.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/models/project.h"
#include "db/models/step.h"
#include "util/result.h"

namespace tesmora::collaboration {

struct ProjectExportData {
  db::models::Project project;
  std::vector<db::models::Step> steps;

  bool operator==(const ProjectExportData&) const = default;
};

// A project file larger than this is refused unread.
inline constexpr std::uintmax_t kMaxProjectFileBytes = 64ull << 20;

enum class ProjectFileState { Missing, NotSynced, Present };
struct ProjectFileStatus {
  ProjectFileState state = ProjectFileState::Missing;
  // With Present: the file's collaboration_version.
  int32_t version = 0;
};

// Is `folder` a real folder (no link) holding a project.json entry?
bool has_project_file(const std::filesystem::path& folder);

std::filesystem::path projects_dir(const std::filesystem::path& team_folder);
std::filesystem::path project_json_path(const std::filesystem::path& team_folder, std::string_view guide_id);

// The bytes of project.json: two-space indentation, no final line break.
std::string project_export_to_pretty_json(const ProjectExportData& data);
// The guide under another id: its steps name it, take ids from `step_id`
// (given each step's old id) and point at the screenshots under the new id.
void give_guide_new_id(ProjectExportData& data, const std::string& new_id,
                       const std::function<std::string(const std::string&)>& step_id);
Result<ProjectExportData> parse_project_file(std::string_view text);
// Reads <folder>/project.json. A folder or file that is a link, a FIFO or
// a file above the cap is refused like an unreadable file.
Result<ProjectExportData> read_project_file(const std::filesystem::path& folder);
// Creates projects/<guide id> as needed and writes project.json in place.
Status write_project_file(const std::filesystem::path& team_folder, std::string_view guide_id,
                          const ProjectExportData& data);

// Every entry of projects/ whose name contains the guide id, in listing order.
std::vector<std::filesystem::path> project_dir_candidates(const std::filesystem::path& team_folder,
                                                          std::string_view guide_id);
// The guide's folder: projects/<id> when its project.json exists, else the
// readable duplicate folder with the highest version (the later one listed
// on a tie), else projects/<id> again.
std::filesystem::path find_project_dir(const std::filesystem::path& team_folder, std::string_view guide_id);
std::optional<int32_t> shared_project_version(const std::filesystem::path& team_folder, std::string_view guide_id);
ProjectFileStatus project_file_state(const std::filesystem::path& team_folder, std::string_view guide_id);

// The team folder and its projects folder can be read and listed.
bool team_folder_ready(const std::filesystem::path& team_folder);
inline constexpr std::string_view kLibraryFolderMissing = "LIBRARY_FOLDER_MISSING|";
// Success when the folder is there; else creates it (create_missing) or
// fails with kLibraryFolderMissing followed by the path.
Status ensure_team_folder(const std::filesystem::path& team_folder, bool create_missing);

}  // namespace tesmora::collaboration
