#pragma once

// File work in a team folder, where a synchronisation client or a scanner
// may hold an entry for a moment: an operation that fails because the entry
// is busy is tried again, up to 8 times, sleeping k x 100 ms after the k-th
// failure. Every other failure ends it at once.
//
// Nothing here follows a symbolic link inside the tree it works on, and only
// folders and regular files are copied: a link or a FIFO planted in a team
// folder never makes the program read or write outside it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "util/result.h"

namespace tesmora::collaboration {

inline constexpr int kFolderRetryAttempts = 8;

// Errors that mean "busy, try again shortly". Linux has no sharing or lock
// violations on plain files; EBUSY and ETXTBSY are its equivalents (a mount
// point, a file being executed).
bool is_busy_error(const std::error_code& ec);

using RetrySleep = std::function<void(std::chrono::milliseconds)>;
// The real pause between attempts.
void sleep_between_attempts(std::chrono::milliseconds pause);

// Runs `op` under the retry rule; the error of the last attempt, if any.
// `sleep` waits between attempts (a test passes one that counts).
std::error_code with_folder_retry(const std::function<std::error_code()>& op,
                                  const RetrySleep& sleep = sleep_between_attempts);

// Deletes the folder and everything in it; a link is deleted, not followed.
// A missing folder is no error.
Status remove_dir_with_retry(const std::filesystem::path& folder);
Status rename_with_retry(const std::filesystem::path& from, const std::filesystem::path& to);
// Creates <folder>/images and any missing parents.
Status create_images_dir_with_retry(const std::filesystem::path& folder);
// Creates or replaces <folder>/project.json with `bytes`.
Status write_project_json_with_retry(const std::filesystem::path& folder, std::string_view bytes);
// Creates the folder and its missing parents.
Status create_dirs_with_retry(const std::filesystem::path& folder);

// Copies the folders and regular files of `source` into `destination`
// (created when missing), replacing files of the same name. Links, FIFOs,
// sockets and devices are left out, and so are files `take` refuses.
// Entries copied before an error stay.
using CopyFilter = std::function<bool(const std::filesystem::path& file)>;
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination,
                          const CopyFilter& take = {});
// Copies one regular file, replacing the target.
Status copy_file_with_retry(const std::filesystem::path& from, const std::filesystem::path& to);
// A file of a guide folder from someone else that may be copied: anything
// but a picture (a file in an images folder) over the decode caps, which
// is never read whole and counts as missing.
bool fits_in_a_guide_folder(const std::filesystem::path& file);

// Can the metadata of what the path names be read (a link followed)?
bool metadata_readable(const std::filesystem::path& path);
// Can the entry's own metadata be read (a link counts as itself)?
bool entry_exists(const std::filesystem::path& path);
// Is the entry a folder and not a link to one?
bool is_real_dir(const std::filesystem::path& path);
// Is the entry a regular file and not a link to one?
bool is_plain_file(const std::filesystem::path& path);

}  // namespace tesmora::collaboration
