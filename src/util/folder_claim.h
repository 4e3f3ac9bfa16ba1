#pragma once

// A claim on a folder the program made for its own work (a temporary
// folder, a browser profile): an open descriptor of the folder holding an
// exclusive lock, which the system lets go when the process ends, however
// it ends. A folder of ours that nobody claims was left by a run that was
// killed before it could remove it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "util/result.h"

namespace tesmora {

class FolderClaim {
 public:
  // nullopt when the folder cannot be opened (or is a link) or another
  // process holds its claim.
  static std::optional<FolderClaim> take(const std::filesystem::path& folder);
  FolderClaim(FolderClaim&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderClaim& operator=(FolderClaim&&) = delete;
  FolderClaim(const FolderClaim&) = delete;
  ~FolderClaim();

 private:
  explicit FolderClaim(int fd) : fd_(fd) {}
  int fd_;
};

// A new folder in `parent` named `prefix` + six random characters, readable
// by the user only, already claimed when it appears under that name (it is
// made under a hidden name, claimed, then renamed), so that no other run's
// clean-up can take it for an abandoned one. The error is the system's text.
struct ClaimedFolder {
  std::filesystem::path path;
  FolderClaim claim;
};
Result<ClaimedFolder> make_claimed_folder(const std::filesystem::path& parent, std::string_view prefix);

// Removes the folders directly in `parent` whose names `ours` accepts that
// belong to this user, are no links and that no process claims; answers
// how many it removed.
std::size_t remove_abandoned_folders(const std::filesystem::path& parent,
                                     const std::function<bool(std::string_view)>& ours);

// `prefix` followed by the six characters mkdtemp puts in a name.
bool is_mkdtemp_name(std::string_view name, std::string_view prefix);

// The names the program's temporary folders and browser profiles have: one
// of its prefixes ("tesmora-backup-", ...) and six characters of mkdtemp's.
bool is_our_temporary_folder_name(std::string_view name);

}  // namespace tesmora
