#pragma once

// Publishing a guide's folder into a team folder. Readers on other machines
// must never see half a guide, so the new folder is assembled beside the
// live one (projects/.publish-<id>-<uuid>) and swapped in by two renames,
// the old folder set aside as projects/.trash-<id>-<uuid> until the swap is
// done. recover_interrupted_publishes finishes or discards what an
// interrupted publish left.

#include <filesystem>
#include <string_view>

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
// Folders that hold a guide's file under a name other than the guide's
// while the guide's own folder is whole (copies that sync clients make on a
// conflict, "<id> (Dirk's conflicted copy)") become guides of their own,
// titled after the copy, so the team sees both versions and deleting one
// does not bring the other back under its id. A copy whose pictures have
// not all arrived waits. Returns how many were turned into guides.
int adopt_conflict_copies(const std::filesystem::path& team_folder);

}  // namespace tesmora::collaboration
