#pragma once

// What this machine published of a shared guide, remembered until the team
// folder shows a version built on it. A sync client may put another
// machine's file in its place at any time (two teammates who published
// while their folders were out of step; a client that picks a side by
// time): the edits published here would then be gone from the team folder
// without anyone having chosen to drop them. They are kept on this machine
// and the user is told.
//
// The record is the published working copy itself, beside the working
// copies as "<id>.db.published", with the digest of the bytes published and
// the changes its edits made to the version they began from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collaboration/project_file.h"
#include "core/app.h"
#include "db/pool.h"

namespace tesmora::collaboration {

inline constexpr std::string_view kEditsReplaced =
    "Another version of this guide took the place of the one you published, so your edits are no longer in the team "
    "folder. They are kept in ";
inline constexpr std::string_view kDeletedAfterPublish =
    "A teammate deleted this guide after your last edits to it were published. They are kept in ";
inline constexpr std::string_view kConflictCopyKept =
    "Two versions of this guide met in the team folder. The other one is kept as a guide of its own: ";
inline constexpr std::string_view kKeptAsConflictCopy =
    "Another version of this guide took the place of the one you published. Your version stays in the team folder as "
    "a guide of its own: ";

// Turns the merged working copy `copy_file` (closed) into the record of
// what was published: `published` as written, with the changes it made to
// `before` (the file it replaced; none when unknown or first published).
// Any failure only drops the record.
void remember_publish(const std::filesystem::path& copy_file, const std::optional<ProjectExportData>& before,
                      const ProjectExportData& published);

// Compares each remembered publish of the library (or of one guide) with
// the team folder. A version built on it ends the record; another version
// in its place, or the guide gone, keeps the edits aside (or names the
// conflict copy that a sync client made of them) and tells the user.
// Nothing while the team folder or the guide's file is not all there. The
// titles of the conflict copies it named (the user is told of each once).
std::vector<std::string> check_own_publishes(core::App& app, const std::string& library_id,
                                             const std::filesystem::path& team_folder, const db::Pool& cache,
                                             std::optional<std::string_view> only_guide = std::nullopt);

// Forgets the record beside the working copy `copy_file` when it is of
// the bytes `began_from`: the copy began from that publish and holds its
// edits, and the copy's own outcome (kept aside and told) stands for both.
void forget_publish_built_on(const std::filesystem::path& copy_file, std::string_view began_from);

// Forgets what this machine published of the guide (it left the library
// by this machine's own hand).
void forget_own_publish(const platform::Folders& folders, const std::filesystem::path& team_folder,
                        std::string_view guide_id);

}  // namespace tesmora::collaboration
