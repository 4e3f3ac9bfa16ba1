/*
 * Creates claimed temporary folders and ties their removal to both the owner's destructor and a
 * handler registered with exit_cleanup. A moved-from object has an empty path and id 0, so its
 * destructor does nothing.
 */
#include "util/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace tesmora {

Result<TempFolder> TempFolder::create(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return err(ec.message());
  ClaimedFolder made = TRY(make_claimed_folder(base, prefix));
  return TempFolder(std::move(made.path), std::move(made.claim));
}

std::size_t TempFolder::remove_abandoned() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return 0;
  return remove_abandoned_folders(base, is_our_temporary_folder_name);
}

TempFolder::TempFolder(std::filesystem::path path, std::optional<FolderClaim> claim)
    : path_(std::move(path)), claim_(std::move(claim)) {
  // Captures a copy of the path, not `this`, because the object may be moved while the handler
  // stays registered.
  on_exit_ = exit_cleanup::add([path = path_] {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  });
}

TempFolder::~TempFolder() {
  if (on_exit_ != 0) exit_cleanup::remove(on_exit_);
  if (path_.empty()) return;
  std::error_code ec;
  // claim_ is destroyed after this body, so it is held during the removal.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tesmora
