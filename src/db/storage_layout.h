#pragma once

// The storage folder and the per-user temporary folders of team libraries.
// Paths inside a root folder are stored relative to it with "/".

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/folders.h"
#include "util/result.h"

namespace tesmora::db {

namespace fs = std::filesystem;

// app data folder / "storage". Error: "Could not determine application data
// directory: " followed by the folder service's text.
Result<fs::path> storage_dir(const platform::Folders& folders);

// root / "projects" / <id> / "images"; refuses an id that could leave its
// folder with "Invalid identifier format.".
Result<fs::path> project_images_dir(const fs::path& root, std::string_view project_id);
// The text of a library folder that is away: "Team folder does not exist:
// <path>. It may have been moved or disconnected."
std::string folder_missing_text(const std::filesystem::path& folder);
Status ensure_project_images_dir(const fs::path& root, std::string_view project_id);
// Whether a step's image path names a file of its own guide's images
// folder: "projects/<id>/images/<a plain file name>".
bool is_own_image_path(std::string_view path, std::string_view project_id);
Status ensure_branding_dir(const fs::path& root);
fs::path branding_dir(const fs::path& root);
fs::path preset_templates_dir(const fs::path& root);
Status ensure_preset_templates_dir(const fs::path& root);

// SipHash-1-3, zero key, over the UTF-8 bytes of the path text and 0xFF.
uint64_t library_path_hash(std::string_view folder_path);

// cache_dir / "tesmora_library_cache_<hash>" / "library.db"
Result<fs::path> library_cache_db_path(const platform::Folders& folders, std::string_view team_folder);
// state_dir / "tesmora_working_<hash>"
Result<fs::path> working_dir(const platform::Folders& folders, std::string_view team_folder);
// working_dir / "<project id>.db"; refuses an unsafe id.
Result<fs::path> working_db_path(const platform::Folders& folders, std::string_view team_folder,
                                 std::string_view project_id);

bool has_sqlite_header(const fs::path& file);

// Deletes a file, retrying while another holder keeps it busy (12 attempts,
// waits of 25, 50, ..., 275 ms). The unlink and the sleep are injectable so
// tests can watch the schedule.
struct RemoveOps {
  std::function<std::error_code(const fs::path&)> unlink;
  std::function<void(std::chrono::milliseconds)> sleep;
};
Status remove_file_with_retry(const fs::path& file);
Status remove_file_with_retry(const fs::path& file, const RemoveOps& ops);

// The guide ids after "<library id>:" among the given working-pool keys.
std::set<std::string> open_working_copy_ids(const std::vector<std::string>& working_pool_keys,
                                            std::string_view library_id);

}  // namespace tesmora::db
