#pragma once

// Taking a guide's folder of screenshots away so that a crash at any point
// leaves the guide whole or gone, never half: the folder is first renamed to
// projects/.deleted-<id>-<uuid> (from then on the guide counts as deleted,
// and readers of the folder skip the name), then its rows go, then the
// renamed folder. finish_guide_removals completes what a crash cut off.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "util/result.h"

namespace tesmora::db {

// Renames root/projects/<id> (a link counts as itself) to its removal name:
// that name, or nullopt when the guide has no folder. Refuses an id that is
// no plain folder name with "Invalid identifier format.".
Result<std::optional<std::filesystem::path>> take_guide_folder_away(const std::filesystem::path& root,
                                                                    std::string_view id);

// Deletes a folder that take_guide_folder_away renamed; failures are ignored
// (the next finish_guide_removals tries again).
void remove_taken_folder(const std::filesystem::path& taken);
// Renames it back, for a removal whose rows could not go.
void give_guide_folder_back(const std::filesystem::path& taken, const std::filesystem::path& root, std::string_view id);

// For every removal folder under root/projects: forget(id) (the guide's
// rows) and, when it succeeds, the folder.
void finish_guide_removals(const std::filesystem::path& root, const std::function<Status(std::string_view id)>& forget);

// A guide that arrives (a merge from an archive) gets its folder of
// screenshots under projects/.arriving-<id>-<uuid>, renamed into place once
// its rows are committed. This is that name (nothing is made); refuses an id
// that is no plain folder name with "Invalid identifier format.".
Result<std::filesystem::path> arrival_folder(const std::filesystem::path& root, std::string_view id);
// Renames an arrival folder to root/projects/<id> (nothing when it was never
// made).
Status place_arrived_folder(const std::filesystem::path& arriving, const std::filesystem::path& root,
                            std::string_view id);
// For every arrival folder under root/projects: put in place when the
// guide's rows are there (has_rows) and its place is free, else removed.
void finish_guide_arrivals(const std::filesystem::path& root, const std::function<bool(std::string_view id)>& has_rows);

// "." names in projects/ are the program's own work in progress, never a
// guide of their own.
bool is_work_folder_name(std::string_view name);

}  // namespace tesmora::db
