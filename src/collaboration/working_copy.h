#pragma once

// Working copies: while this machine holds a shared guide's edit lock, the
// guide's row and steps live in a private database file (in the state
// folder) that the editing commands work on; the merge publishes it to the
// team folder and writes it into the library cache.
//
// A copy remembers the team version it was built from (its base), so a
// copy with edits is told from one without, and a merge never publishes
// edits made on a version that the team folder has since left behind. A
// copy with edits is never deleted: it is set aside beside itself as
// "<id>.db.outdated-<unix seconds>", with one line on standard error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "collaboration/project_file.h"
#include "db/models/project.h"
#include "db/pool.h"
#include "platform/folders.h"
#include "util/result.h"

namespace tesmora::collaboration {

// The pool of the guide's working copy: the file there when it is sound,
// holds the guide and is not older than the team folder's copy; else a new
// one from the team folder's project.json or from the cache. A replaced copy
// that held edits is kept aside; its path goes to `kept`.
Result<db::Pool> open_working_db(const platform::Folders& folders, const std::filesystem::path& team_folder,
                                 std::string_view guide_id, const db::Pool& cache,
                                 std::optional<std::filesystem::path>* kept = nullptr);

// Publishes the copy's guide to the team folder, writes it into the cache
// and turns the copy into the record of what was published (see
// own_publishes.h). Nothing when there is no copy (or no guide in it). It
// publishes only over the team file the copy began from: anything else in
// its place keeps the edits aside (kEditsKeptAside, kDeletedMeanwhile).
// A team folder that is away fails it, with or without edits.
Result<std::optional<db::Project>> merge_working_db(const platform::Folders& folders,
                                                    const std::filesystem::path& team_folder, std::string_view guide_id,
                                                    const db::Pool& cache);

// The team folder holds exactly the copy's guide: a release that published
// it and ended before removing the copy.
bool working_copy_published(const std::filesystem::path& file, const std::filesystem::path& team_folder,
                            std::string_view guide_id);
// Does the copy hold changes its base version does not have? True when it
// cannot tell (no base recorded, unreadable).
bool working_copy_has_edits(const std::filesystem::path& file);
// The digest of the team file's bytes the copy began from; none when the
// copy is not there, cannot be read or recorded none.
std::optional<std::string> working_copy_began_from(const std::filesystem::path& file);

// Rolls back an interrupted transaction of the copy (its hot journal), so
// the file alone holds the copy.
void settle_working_copy(const std::filesystem::path& file);

// Sets the copy aside (it holds edits: the new path) or deletes it with its
// journal (none).
std::optional<std::filesystem::path> discard_working_copy(const std::filesystem::path& file, std::string_view why);

// The start of the merge's error when the team folder moved on past the
// copy's base version: the copy was set aside, its path follows.
// A release while the team folder's file of the guide is only partly there.
inline constexpr std::string_view kGuideFileArriving =
    "The guide's file in the team folder is still arriving from another computer; your edits are kept here and "
    "published once it is complete.";
inline constexpr std::string_view kEditsKeptAside =
    "This guide was changed on another machine meanwhile, so these edits were not published. They are kept in ";
// A release whose guide a teammate deleted meanwhile.
inline constexpr std::string_view kDeletedMeanwhile =
    "A teammate deleted this guide meanwhile, so these edits were not published. They are kept in ";
// Does the merge's error say the edits were kept aside (kEditsKeptAside,
// kDeletedMeanwhile)? Such a merge is not tried again.
bool is_kept_aside_error(std::string_view error);
inline constexpr std::string_view kNoWorkingCopy = "The copy holds no guide.";
// The guide and its steps as a working copy (or a kept one) holds them.
Result<ProjectExportData> read_working_copy(const std::filesystem::path& file, std::string_view guide_id);
// Renames the copy to "<file>.outdated-<unix seconds>"; the new path.
// `named_after`: the working file whose kept copies it joins (for a file
// of another name, such as the record of a publish).
Result<std::filesystem::path> set_working_copy_aside(const std::filesystem::path& file, std::string_view why,
                                                     const std::optional<std::filesystem::path>& named_after = {});

}  // namespace tesmora::collaboration
