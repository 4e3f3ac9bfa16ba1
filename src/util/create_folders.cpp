/*
 * Creates a folder with its missing parents; one that already exists counts as success.
 */
#include "util/create_folders.h"

#include <system_error>

namespace tesmora {

Status create_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return err("Cannot create folder " + folder.string() + ": " + ec.message());
  return {};
}

}  // namespace tesmora
