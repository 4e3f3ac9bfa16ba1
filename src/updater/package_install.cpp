/*
 * Replaces an installation with the contents of a package by unpacking beside it and renaming.
 * install_package() creates a Staging folder, unpack() fills it entry by entry through
 * write_entry(), the layout is checked, and swap_in() exchanges the folder with the root. Whatever
 * then lies at the staging path is removed by Staging's destructor: the partly unpacked files
 * after a failure, the old installation after a success. The order matters, since every check has
 * to pass before the swap, the first step that touches the root.
 */
#include "updater/package_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/folder_claim.h"
#include "util/posix_io.h"
#include "util/step_hook.h"

namespace tesmora::updater {
namespace {

namespace fs = std::filesystem;

// Far above any real package; stops a crafted archive from filling the disk.
constexpr std::uint64_t kMaxUnpackedBytes = 8ull * 1024 * 1024 * 1024;
// The byte cap does not see folders or empty files, so they are limited by number. Entry 100,001
// is refused.
constexpr std::size_t kMaxEntries = 100'000;

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

// The entry's path inside the package without "." parts, or none when it
// leaves the package (absolute, "..").
std::optional<fs::path> inner_path(std::string_view name) {
  // An entry without a name arrives here as empty text and is refused too.
  if (name.empty() || name.front() == '/') return std::nullopt;
  fs::path out;
  std::size_t start = 0;
  // "./bin//tesmora" gives "bin/tesmora", since empty and "." parts are dropped, and "./" gives an
  // empty path, which unpack() skips. Any ".." is refused, even in "a/../b", which would stay
  // inside.
  while (start <= name.size()) {
    auto end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    auto part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") out /= std::string(part);
    start = end + 1;
  }
  return out;
}

// The staging folders beside <root>: ".<root's name>.update-" + six characters.
std::string staging_prefix(const fs::path& root) { return "." + root.filename().string() + ".update-"; }

Error cannot_install(std::string_view why) { return err(fmt::format("The update could not be installed: {}", why)); }

// A new folder beside the installation, removed with what it holds when it
// goes (after the swap: the old files). It is claimed while it lives, so a
// start after a killed install knows it for a leftover.
class Staging {
 public:
  // The folder is made in the root's parent because a rename cannot cross file systems.
  static Result<Staging> create(const fs::path& root) {
    auto made = make_claimed_folder(root.parent_path(), staging_prefix(root));
    if (!made) return cannot_install(made.error());
    return Staging(std::move(*made));
  }
  // A moved-from path has no promised value. Without the clear, the destructor of the emptied
  // object could remove the folder that the new one owns.
  Staging(Staging&& other) noexcept : folder_(std::move(other.folder_)) { other.folder_.path.clear(); }
  Staging& operator=(Staging&&) = delete;
  // Errors are ignored, as the install's result is already settled; remove_abandoned_staging() can
  // take a leftover at a later start.
  ~Staging() {
    if (folder_.path.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_.path, ignored);
  }
  const fs::path& path() const { return folder_.path; }

 private:
  explicit Staging(ClaimedFolder folder) : folder_(std::move(folder)) {}
  ClaimedFolder folder_;
};

Status write_entry(archive* a, const fs::path& target, mode_t mode, std::uint64_t& unpacked) {
  // O_EXCL makes a second entry of the same name fail instead of overwriting the first, and
  // neither it nor O_NOFOLLOW lets the last part of the path be a link.
  const int raw = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (raw < 0) return cannot_install(fmt::format("{}: {}", target.string(), errno_text(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } file{raw};
  const int* fd = &file.fd;
  std::vector<char> buffer(1 << 16);
  while (true) {
    la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
    if (n < 0) return err(fmt::format("The update package cannot be read: {}", archive_error_string(a)));
    if (n == 0) break;
    // Counts the bytes that really come out, not the size the entry's header claims. The counter
    // belongs to unpack() and runs on over all entries, so many middling files meet the cap as one
    // huge file does.
    unpacked += static_cast<std::uint64_t>(n);
    if (unpacked > kMaxUnpackedBytes) return err("The update package cannot be read: it unpacks to more than 8 GiB");
    if (auto written = write_all(*fd, std::string_view(buffer.data(), static_cast<std::size_t>(n))); !written) {
      return cannot_install(fmt::format("{}: {}", target.string(), written.error()));
    }
  }
  // The file's bytes are on disk before the swap can put it in use.
  if (::fsync(*fd) != 0) return cannot_install(errno_text(errno));
  return {};
}

// Only the tar reader and the gzip filter are turned on, so a zip, for example, fails as
// unreadable. After an error the files already written stay in the folder for Staging to remove.
Status unpack(const fs::path& package, const fs::path& into) {
  std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_filename(a.get(), package.c_str(), 1 << 16) != ARCHIVE_OK) {
    return err(fmt::format("The update package cannot be read: {}", archive_error_string(a.get())));
  }
  std::uint64_t unpacked = 0;
  std::size_t entries = 0;
  archive_entry* entry = nullptr;
  while (true) {
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK)
      return err(fmt::format("The update package cannot be read: {}", archive_error_string(a.get())));
    if (++entries > kMaxEntries) return err("The update package cannot be read: it holds too many entries");
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    auto inner = inner_path(name);
    if (!inner) return err(fmt::format("The update package holds an entry outside its folder: {}", name));
    const auto type = archive_entry_filetype(entry);
    // A hard link can carry the type of a regular file, so the type alone would let it through.
    const bool link = archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr;
    if (link || (type != AE_IFREG && type != AE_IFDIR)) {
      return err(fmt::format("The update package holds an entry that is not a regular file: {}", name));
    }
    if (inner->empty()) continue;  // the package's own top folder "./"
    const fs::path target = into / *inner;
    std::error_code ec;
    if (type == AE_IFDIR) {
      fs::create_directories(target, ec);
      if (ec) return cannot_install(ec.message());
      continue;
    }
    // An archive need not list a folder before its files, or at all. Folders that already exist
    // are no error.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return cannot_install(ec.message());
    // Programs keep their execute bits; nothing is writable by others.
    const mode_t mode = (archive_entry_perm(entry) & 0755) | 0600;
    // An archived mode of 0777 becomes 0755 and 0444 becomes 0644, before open() applies the
    // process's umask.
    TRY(write_entry(a.get(), target, mode, unpacked));
  }
  return {};
}

// On success the new files are at root and the old ones, if still there, at the staging path,
// where the caller's Staging removes them.
Status swap_in(const fs::path& staging, const fs::path& root) {
  // Swapped in one step where the file system can; else moved aside first
  // and moved back when the second rename fails.
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) == 0) return {};
  // These two codes mean that the file system or the kernel has no exchange, so plain renames are
  // tried. Any other error would not be cured by them and is returned.
  if (errno != EINVAL && errno != ENOSYS) return cannot_install(errno_text(errno));
  const fs::path aside = staging.string() + ".old";
  if (::rename(root.c_str(), aside.c_str()) != 0) return cannot_install(errno_text(errno));
  if (::rename(staging.c_str(), root.c_str()) != 0) {
    // The rename back may overwrite errno, and the error to report is that of the failed swap.
    const int saved = errno;
    (void)::rename(aside.c_str(), root.c_str());
    return cannot_install(errno_text(saved));
  }
  // The new files are in place by now, so trouble with the old ones does not fail the install;
  // they are removed here if they cannot go back to the staging path.
  if (::rename(aside.c_str(), staging.c_str()) != 0) {
    std::error_code ignored;
    fs::remove_all(aside, ignored);
  }
  return {};
}

}  // namespace

// Uses the same prefix as Staging::create, so a changed name must change for both or leftovers are
// no longer found.
std::size_t remove_abandoned_staging(const Installation& installation) {
  const std::string prefix = staging_prefix(installation.root);
  return remove_abandoned_folders(installation.root.parent_path(),
                                  [&](std::string_view name) { return is_mkdtemp_name(name, prefix); });
}

Status install_package(const fs::path& package, const Installation& installation) {
  auto staging = TRY(Staging::create(installation.root));
  TRY(unpack(package, staging.path()));
  reach_step("update unpacked");
  std::error_code ec;
  if (!fs::is_regular_file(staging.path() / kProgramPath, ec) ||
      !fs::is_regular_file(staging.path() / kInstallationMarker, ec)) {
    return err("The update package is not a Tesmora installation (it has no bin/tesmora).");
  }
  if (!holds_only_an_installation(staging.path())) {
    return err("The update package holds files outside bin/tesmora* and share/tesmora.");
  }
  struct stat root_stat {};
  // The staging folder itself becomes the root, so it takes over the old root's mode first;
  // otherwise the mode it was created with would decide who can enter the installation.
  if (::stat(installation.root.c_str(), &root_stat) == 0) ::chmod(staging.path().c_str(), root_stat.st_mode & 07777);
  TRY(swap_in(staging.path(), installation.root));
  reach_step("update swapped");
  // The staging folder now holds the old files; its destructor removes them
  // (the running program keeps its open files).
  return {};
}

}  // namespace tesmora::updater
