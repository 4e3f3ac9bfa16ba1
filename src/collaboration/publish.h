#pragma once

// Publishing a guide's folder into a team folder. Readers on other machines
// must never see half a guide, so the new folder is assembled beside the
// live one (projects/.publish-<id>-<uuid>) and swapped in by two renames,
// the old folder set aside as projects/.trash-<id>-<uuid> until the swap is
// done. recover_interrupted_publishes finishes or discards what an
// interrupted publish left.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "collaboration/project_file.h"
#include "util/result.h"

namespace tesmora::collaboration {

// Writes `data` with the guide's current images as projects/<guide id>.
// The guide id must be UUID text.
Status publish_project_folder(const std::filesystem::path& team_folder, std::string_view guide_id,
                              const ProjectExportData& data);

// Fails only when projects/ exists but cannot be listed.
Status recover_interrupted_publishes(const std::filesystem::path& team_folder);

// A staging folder naming the guide exists.
bool publish_in_progress(const std::filesystem::path& team_folder, std::string_view guide_id);

// Deletes the guide's staging and trash folders; failures are ignored.
void remove_publish_leftovers(const std::filesystem::path& team_folder, std::string_view guide_id);
// Is the file name, beside a guide's project.json, one that a sync client
// gives a copy of it when two versions meet? The forms the common clients
// write: "project (Dirk's conflicted copy 2026-12-17).json",
// "project (conflicted copy 2026-12-17 101500).json",
// "project.sync-conflict-20261217-101500-DIRK123.json",
// "project.json.sync-conflict-…", "project-DESKTOP-4F2.json",
// "project (1).json", "project 2.json" and the like.
bool is_conflict_copy_name(std::string_view name);

// A copy of a guide's project file that a sync client left: a file beside
// project.json, or a folder named after the guide with a suffix.
struct ConflictCopy {
  std::filesystem::path file;
  bool file_level = false;
  std::string digest;  // SHA-256 of its bytes
  std::string title;   // the title of the guide it becomes
};
std::vector<ConflictCopy> conflict_copies_of(const std::filesystem::path& team_folder, std::string_view guide_id);

struct AdoptedCopy {
  std::string original_id;
  std::string id;
  std::string title;
};
// Copies of a guide's file that sync clients make on a conflict, while the
// guide's own folder is whole, become guides of their own, titled after the
// copy ("Payroll (Dirk's conflicted copy 2026-12-17)"), so the team sees
// both versions and deleting one does not bring the other back under its
// id: folders ("<id> (Dirk's conflicted copy)") and files beside the
// guide's project.json (is_conflict_copy_name). A copy whose pictures have
// not all arrived waits; one that holds exactly the guide's file goes.
std::vector<AdoptedCopy> adopt_conflict_copies(const std::filesystem::path& team_folder);

}  // namespace tesmora::collaboration
