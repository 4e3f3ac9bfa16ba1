#pragma once

// Where a library's files live: the storage folder for the local library,
// the registered team folder for a team library.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::core {

struct AppState;

inline constexpr std::string_view kCollaborativeLibrariesKey = "collaborative_libraries_json";

// The folder path registered for `library_id` in collaborative_libraries_json
// (an absent key, or text that is not a list of records, is an empty list;
// the first exact id match wins). Fails with "Library not found: <id>" or the
// settings read's text.
Result<std::string> find_collaborative_library(const db::Pool& local_pool, std::string_view library_id);

// No id or "local": the storage folder. Otherwise the team folder as
// registered, not checked for existence.
Result<std::filesystem::path> storage_root_for_library(App& app, const std::optional<std::string>& library_id,
                                                       AppState& state);

// A path as text, with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

}  // namespace tesmora::core
