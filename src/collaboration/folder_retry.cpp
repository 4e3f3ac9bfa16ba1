/*
 * Wraps single file system operations in closures that with_folder_retry repeats while their error
 * means busy. The closures hand back a std::error_code, which the public functions turn into a
 * Status, with a context text added for copies. A repeated closure starts from the beginning, so
 * the file writers delete and recreate their target on every attempt.
 */
#include "collaboration/folder_retry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "util/picture_caps.h"
#include "util/posix_io.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

Status status_of(const std::error_code& ec) {
  if (ec) return err(ec.message());
  return {};
}

// Must be called before any other system call, such as close, can overwrite errno. The generic
// category lets the code compare equal to std::errc values, which is_busy_error relies on.
std::error_code last_errno() { return {errno, std::generic_category()}; }

// Copies one regular file: opened without following a link, checked to be a
// regular file, then written to the destination name (replacing it).
std::error_code copy_regular_file(const fs::path& from, const fs::path& to) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type check below then
  // turns it away.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (in < 0) return last_errno();
  struct stat st {};
  // Asking the open descriptor, not the path, means the file checked is the one read, even if the
  // name is replaced meanwhile.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return std::make_error_code(std::errc::invalid_argument);
  }
  // A link at the destination is replaced, not written through.
  ::unlink(to.c_str());
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    auto ec = last_errno();
    ::close(in);
    return ec;
  }
  std::error_code ec;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ec = last_errno();
      break;
    }
    if (n == 0) break;
    if (auto written = write_all(out, std::string_view(buffer, static_cast<std::size_t>(n))); !written) {
      ec = last_errno();
      // With errno at 0 the code would be empty and a copy cut short would count as a success.
      if (!ec) ec = std::make_error_code(std::errc::io_error);
      break;
    }
  }
  // Closing can report a write error that came late. An earlier error is kept, as it is the first
  // cause.
  if (::close(out) != 0 && !ec) ec = last_errno();
  ::close(in);
  return ec;
}

Error with_cause(std::string_view context, const std::error_code& ec) {
  return err(std::string(context) + ": " + ec.message());
}

}  // namespace

bool is_busy_error(const std::error_code& ec) {
  return ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy;
}

void sleep_between_attempts(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

std::error_code with_folder_retry(const std::function<std::error_code()>& op, const RetrySleep& sleep) {
  std::error_code ec;
  for (int attempt = 1; attempt <= kFolderRetryAttempts; ++attempt) {
    ec = op();
    // The last attempt returns without a pause, so eight busy failures wait 100 + 200 + ... + 700
    // = 2800 ms in all.
    if (!ec || !is_busy_error(ec) || attempt == kFolderRetryAttempts) return ec;
    sleep(std::chrono::milliseconds(100 * attempt));
  }
  return ec;
}

bool metadata_readable(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool entry_exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_real_dir(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_plain_file(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status remove_dir_with_retry(const fs::path& folder) {
  return status_of(with_folder_retry([&] {
    std::error_code ec;
    // remove_all deletes links themselves and never descends through them.
    fs::remove_all(folder, ec);
    return ec;
  }));
}

// Both paths must lie on one file system: a rename across two fails with an error that is not
// busy, so it ends at once. A folder can take the place of an empty folder only, so a caller
// clears a filled target first.
Status rename_with_retry(const fs::path& from, const fs::path& to) {
  return status_of(with_folder_retry([&] {
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
  }));
}

Status create_dirs_with_retry(const fs::path& folder) {
  return status_of(with_folder_retry([&] {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return ec;
  }));
}

Status create_images_dir_with_retry(const fs::path& folder) { return create_dirs_with_retry(folder / "images"); }

// The file is missing or partial until the write ends, so the move to a team library calls this on
// a staging folder, before the rename that shares it.
Status write_project_json_with_retry(const fs::path& folder, std::string_view bytes) {
  const fs::path file = folder / "project.json";
  return status_of(with_folder_retry([&]() -> std::error_code {
    ::unlink(file.c_str());
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return last_errno();
    std::error_code ec;
    if (!write_all(fd, bytes)) ec = last_errno();
    if (::close(fd) != 0 && !ec) ec = last_errno();
    return ec;
  }));
}

Status copy_file_with_retry(const fs::path& from, const fs::path& to) {
  std::error_code copy = with_folder_retry([&] { return copy_regular_file(from, to); });
  if (copy) return with_cause("Failed to copy file", copy);
  return {};
}

bool fits_in_a_guide_folder(const fs::path& file) {
  return file.parent_path().filename() != "images" || picture_file_within_caps(file);
}

// The filter is asked about regular files only, so a subfolder whose files are all refused still
// arrives, empty. The first error that outlasts its retries ends the whole copy.
Status copy_dir_recursive(const fs::path& source, const fs::path& destination, const CopyFilter& take) {
  if (!entry_exists(destination)) {
    std::error_code ec = with_folder_retry([&] {
      std::error_code e;
      fs::create_directories(destination, e);
      return e;
    });
    if (ec) return with_cause("Failed to create destination directory", ec);
  }
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return with_cause("Failed to read source directory", ec);
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    struct stat st {};
    // A link is reported as a link here, so one that points to a folder matches neither branch
    // below and is not descended into.
    if (::lstat(entry.c_str(), &st) != 0) return with_cause("Failed to read directory entry", last_errno());
    const fs::path target = destination / entry.filename();
    if (S_ISDIR(st.st_mode)) {
      TRY(copy_dir_recursive(entry, target, take));
    } else if (S_ISREG(st.st_mode) && (!take || take(entry))) {
      std::error_code copy = with_folder_retry([&] { return copy_regular_file(entry, target); });
      if (copy) return with_cause("Failed to copy file", copy);
    }
    // Links, FIFOs, sockets and devices are not part of a guide folder.
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops as if finished;
  // only this check tells a listing cut short from a complete one.
  if (ec) return with_cause("Failed to read directory entry", ec);
  return {};
}

}  // namespace tesmora::collaboration
