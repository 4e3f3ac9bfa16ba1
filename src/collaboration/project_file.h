#pragma once

// A shared guide's project file, <team folder>/projects/<guide id>/project.json:
// the guide row and its steps as pretty JSON, the only record of a team
// library's guides besides their images. Readers are strict (every required
// key, no key twice, only whitespace after the object) because the file
// arrives from other machines and may be half synchronised.

#include <chrono>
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
#include "util/time.h"

namespace tesmora::collaboration {

struct ProjectExportData {
  db::models::Project project;
  std::vector<db::models::Step> steps;

  bool operator==(const ProjectExportData&) const = default;
};

// A project file larger than this is refused unread.
inline constexpr std::uintmax_t kMaxProjectFileBytes = 64ull << 20;

// Damaged: a file that will not read as it is (texts over this program's
// limits, larger than any project file, or one that does not parse and has
// stood unchanged for kDamagedAfter): no sync client is still writing it.
enum class ProjectFileState { Missing, NotSynced, Present, Damaged };
struct ProjectFileStatus {
  ProjectFileState state = ProjectFileState::Missing;
  // With Present: the file's collaboration_version.
  int32_t version = 0;
  // With Damaged: the file, relative to the team folder, and why.
  std::string file;
  std::string problem;
};

// How long a project file that does not parse may stand unchanged before
// it counts as damaged rather than still arriving.
inline constexpr std::chrono::seconds kDamagedAfter{60};
// The error of a project file whose texts are longer than this program
// writes: a guide to be read whole would be too.
inline constexpr std::string_view kTextsTooLong = "The project file holds texts longer than Tesmora allows.";
inline constexpr std::string_view kFileTooLarge = "The project file is larger than 64 MiB.";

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
// Parses the file's text; a guide whose texts or steps exceed this
// program's own limits (db/models/text_limits.h) is refused (kTextsTooLong).
Result<ProjectExportData> parse_project_file(std::string_view text);
// The same without the limits.
Result<ProjectExportData> parse_project_json(std::string_view text);
// The raw bytes of <folder>/project.json, refused like read_project_file.
Result<std::string> read_project_file_text(const std::filesystem::path& folder);
// Is the error one that the file will keep as it is (too large, texts too
// long), rather than one a file still being written gives?
bool is_lasting_fault(std::string_view error);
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
// The state of the guide's file; `now` (this machine's clock) counts how
// long an unreadable file has stood unchanged.
ProjectFileStatus project_file_state(const std::filesystem::path& team_folder, std::string_view guide_id,
                                     Timestamp now);
// The SHA-256 of the guide's project file as it is now (the one
// find_project_dir names): kNoTeamFile when the guide has no file there;
// nullopt when it cannot be read.
inline constexpr std::string_view kNoTeamFile = "none";
std::optional<std::string> team_file_digest(const std::filesystem::path& team_folder, std::string_view guide_id);

// "Team folder does not exist: <path>. It may have been moved or
// disconnected.": nothing is written into a team folder that is away.
Error team_folder_missing(const std::filesystem::path& team_folder);

// The team folder and its projects folder can be read and listed.
bool team_folder_ready(const std::filesystem::path& team_folder);
inline constexpr std::string_view kLibraryFolderMissing = "LIBRARY_FOLDER_MISSING|";
// Success when the folder is there; else creates it (create_missing) or
// fails with kLibraryFolderMissing followed by the path.
Status ensure_team_folder(const std::filesystem::path& team_folder, bool create_missing);

}  // namespace tesmora::collaboration
