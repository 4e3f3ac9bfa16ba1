#include "util/folder_claim.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace tesmora {

std::optional<FolderClaim> FolderClaim::take(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return FolderClaim(fd);
}

FolderClaim::~FolderClaim() {
  if (fd_ >= 0) ::close(fd_);
}

Result<ClaimedFolder> make_claimed_folder(const std::filesystem::path& parent, std::string_view prefix) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string hidden = (parent / ("." + std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(hidden.data())) return err(std::strerror(errno));
    auto claim = FolderClaim::take(hidden);
    if (!claim) {
      const int code = errno;
      ::rmdir(hidden.c_str());
      return err(std::strerror(code));
    }
    // The lock stays with the folder under its new name.
    const std::filesystem::path shown = parent / (std::string(prefix) + hidden.substr(hidden.size() - 6));
    if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, shown.c_str(), RENAME_NOREPLACE) == 0)
      return ClaimedFolder{shown, std::move(*claim)};
    const int code = errno;
    ::rmdir(hidden.c_str());
    // Another run's folder has that name: another one is drawn.
    if (code != EEXIST) return err(std::strerror(code));
  }
  return err(std::strerror(EEXIST));
}

std::size_t remove_abandoned_folders(const std::filesystem::path& parent,
                                     const std::function<bool(std::string_view)>& ours) {
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!ours(name)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Held while the folder goes, so that no run of ours takes it meanwhile.
    auto claim = FolderClaim::take(it->path());
    if (!claim) continue;
    std::error_code removing;
    std::filesystem::remove_all(it->path(), removing);
    if (!removing) ++removed;
  }
  return removed;
}

bool is_mkdtemp_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool is_our_temporary_folder_name(std::string_view name) {
  // The prefixes the program makes its folders with, and no other: a folder
  // of another program (or of our tests) that begins alike is not ours.
  static constexpr std::string_view kPrefixes[] = {"tesmora-archive-",   "tesmora-backup-", "tesmora-chromium-",
                                                   "tesmora-guidepack-", "tesmora-pdf-",    "tesmora-presetpack-",
                                                   "tesmora-restore-",   "tesmora-update-"};
  for (std::string_view prefix : kPrefixes)
    if (is_mkdtemp_name(name, prefix)) return true;
  return false;
}

}  // namespace tesmora
