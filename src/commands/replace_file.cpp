/*
 * Builds the new content in a temporary sibling and renames it over the target; the write, fsync,
 * close and rename must run in that order. One Status carries the first failure to the end, where
 * the temporary file is removed.
 */
#include "commands/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/id.h"

namespace tesmora::commands {
namespace {

namespace fs = std::filesystem;

Error system_error(int code) { return err(std::generic_category().message(code)); }

// write may take only part of the bytes, so the view shrinks by what was taken: 10 bytes with 4
// written leave 6 for the next round. EINTR is retried, and empty input goes straight to fsync.
Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (::fsync(fd) != 0) return system_error(errno);
  return {};
}

Status write_new_file(const fs::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return system_error(errno);
  Status written = write_all(fd, bytes);
  // Closed after a failed write too, or the descriptor would leak; its own error counts only when
  // the write succeeded.
  if (::close(fd) != 0 && written.ok()) written = system_error(errno);
  return written;
}

}  // namespace

Status replace_file(const fs::path& file, std::string_view bytes) {
  fs::path temp = file;
  // In the target's own folder, because a rename cannot cross file systems.
  temp += ".tmp-" + new_uuid_v4();
  Status status = write_new_file(temp, bytes);
  if (status.ok()) {
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) status = err(ec.message());
  }
  if (!status.ok()) {
    std::error_code ignored;
    fs::remove(temp, ignored);
  }
  return status;
}

}  // namespace tesmora::commands
