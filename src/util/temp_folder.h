#pragma once

// A folder of its own in the system's temporary folder ($TMPDIR, else
// /tmp), removed with everything in it when its owner ends, or when the
// program quits first. It is claimed (folder_claim.h) for its life, so a
// folder that a killed run left is known at the next start.

#include <filesystem>
#include <optional>
#include <string_view>

#include "util/exit_cleanup.h"
#include "util/folder_claim.h"
#include "util/result.h"

namespace tesmora {

class TempFolder {
 public:
  // A new folder named `prefix` + six random characters, readable by the
  // user only. The error is the file system's text.
  static Result<TempFolder> create(std::string_view prefix);

  TempFolder(TempFolder&& other) noexcept
      : path_(std::move(other.path_)), on_exit_(other.on_exit_), claim_(std::move(other.claim_)) {
    other.path_.clear();
    other.on_exit_ = 0;
  }
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;
  ~TempFolder();  // a failure to remove is ignored

  const std::filesystem::path& path() const { return path_; }

  // At start-up: removes the folders of earlier runs that ended without
  // removing theirs (killed); folders of running programs stay.
  static std::size_t remove_abandoned();

 private:
  TempFolder(std::filesystem::path path, std::optional<FolderClaim> claim);
  std::filesystem::path path_;
  exit_cleanup::Id on_exit_ = 0;
  std::optional<FolderClaim> claim_;
};

}  // namespace tesmora
