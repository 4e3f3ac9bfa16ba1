/*
 * Writes, copies and reads whole files. The replacing writers share one helper, which fills a
 * temporary file beside the target, syncs and closes it, and renames it over the target. Exclusive
 * creation links the temporary file into place instead, because a link fails where a rename would
 * replace. Sources pass one check on opening and are then read in chunks under a size cap. While a
 * temporary file is in use, its removal is registered with exit_cleanup.
 */
#include "util/atomic_file.h"

#include <cctype>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/exit_cleanup.h"
#include "util/id.h"
#include "util/posix_io.h"

namespace tesmora {

namespace fs = std::filesystem;

// The longest file name Linux file systems take, in bytes.
constexpr std::size_t kNameMax = 255;

// With no reserve, the tail of 41 bytes (a dot, 36 for the UUID, ".tmp") leaves 255 - 1 - 41 = 213
// bytes for the name part. The reserve counts for at most 127, so at least 86 bytes remain and the
// unsigned subtraction cannot wrap.
fs::path temporary_beside(const fs::path& target, std::size_t reserve) {
  std::string name = target.filename().string();
  const std::string tail = "." + new_uuid_v4() + ".tmp";
  // Whenever the target's name fits, the temporary one does too: the name
  // part is cut (at a character's start) to leave room for the rest.
  const std::size_t room = kNameMax - 1 - tail.size() - std::min(reserve, kNameMax / 2);
  if (name.size() > room) {
    // name[cut] is the first byte dropped. If it is a UTF-8 continuation byte, the cut moves back
    // to the character's first byte, so the whole character goes.
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  // The same folder keeps both names on one file system, which rename and link need.
  return target.parent_path() / ("." + name + tail);
}

bool is_temporary_beside_name(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  constexpr std::size_t kUuid = 36;
  // The shortest match has 43 bytes: a dot, one byte of name, a dot, 36 for the UUID and 4 for
  // ".tmp".
  if (name.size() < 2 + kUuid + 1 + kTail.size() || name.front() != '.' || !name.ends_with(kTail)) return false;
  const std::string_view uuid = name.substr(name.size() - kTail.size() - kUuid, kUuid);
  if (name[name.size() - kTail.size() - kUuid - 1] != '.') return false;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

namespace {

// Creates the temporary file exclusively, fills it, then renames it over
// the target; the temporary file is removed on every failure.
template <typename Fill>
Status replace_with(const fs::path& target, Fill fill) {
  fs::path temp = temporary_beside(target);
  // O_EXCL fails on an existing entry instead of opening it. The rename later puts this new file
  // in the target's place, so a replaced file's own mode is not carried over.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return err(errno_text(errno));
  // A program that quits during the write takes the temporary file along.
  exit_cleanup::Guard unfinished([name = temp.string()] { ::unlink(name.c_str()); });
  Status written = fill(fd);
  // Synced before the rename, so that a crash cannot leave the target's name on contents that had
  // not reached the disk.
  if (written && ::fsync(fd) != 0) written = err(errno_text(errno));
  // The descriptor is closed on failure too, but an earlier error is the one reported.
  if (::close(fd) != 0 && written) written = err(errno_text(errno));
  std::error_code ec;
  if (written) {
    fs::rename(temp, target, ec);
    if (ec) written = err(ec.message());
  }
  if (!written) fs::remove(temp, ec);
  return written;
}

}  // namespace

Status write_file_atomically(const fs::path& target, std::string_view bytes) {
  return replace_with(target, [&](int fd) { return write_all(fd, bytes); });
}

Status write_file_atomically_in_pieces(const fs::path& target,
                                       const std::function<Status(const PieceWriter&)>& produce) {
  return replace_with(target,
                      [&](int fd) { return produce([fd](std::string_view piece) { return write_all(fd, piece); }); });
}

Status write_file_atomically_through(const fs::path& target, const std::function<Status(int fd)>& fill) {
  return replace_with(target, fill);
}

namespace {

// A failure may leave a partial file at `path`; the caller removes it.
Status write_new_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return err(errno_text(errno));
  Status written = write_all(fd, bytes);
  if (written && ::fsync(fd) != 0) written = err(errno_text(errno));
  if (::close(fd) != 0 && written) written = err(errno_text(errno));
  return written;
}

}  // namespace

// Returns false, with the existing entry untouched, both when the link and when the direct open
// finds the name taken.
Result<bool> create_file_exclusively(const fs::path& target, std::string_view bytes) {
  const fs::path temp = temporary_beside(target);
  exit_cleanup::Guard unfinished([name = temp.string()] { ::unlink(name.c_str()); });
  Status written = write_new_file(temp, bytes);
  if (!written) {
    ::unlink(temp.c_str());
    return written.release_error();
  }
  const int linked = ::link(temp.c_str(), target.c_str());
  // Saved at once, since the unlink below may overwrite errno.
  const int link_error = errno;
  ::unlink(temp.c_str());
  if (linked == 0) return true;
  if (link_error == EEXIST) return false;
  // These errors are taken to mean that hard links are not available here, and lead on to the
  // direct write; others are returned.
  if (link_error != EPERM && link_error != ENOTSUP && link_error != EOPNOTSUPP && link_error != ENOSYS) {
    return err(errno_text(link_error));
  }
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    return err(errno_text(errno));
  }
  Status direct = write_all(fd, bytes);
  if (::close(fd) != 0 && direct) direct = err(errno_text(errno));
  TRY(std::move(direct));
  return true;
}

namespace {

// Opened without blocking and checked before any byte is read: a FIFO would
// wait for a writer for ever, a device such as /dev/zero never ends.
Result<int> open_regular(const fs::path& source, const SizeCap& cap, bool follow_links = true) {
  // O_NOFOLLOW concerns the last part of the path only; links among its parent folders are still
  // followed.
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW));
  if (in < 0) return err(errno_text(errno));
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the file read even if the name
  // is replaced meanwhile.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(in);
    return err(folder ? errno_text(EISDIR) : std::string("Not a regular file"));
  }
  if (static_cast<std::uintmax_t>(st.st_size) > cap.max_bytes) {
    ::close(in);
    return err(std::string(cap.too_large));
  }
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  // The caller owns the descriptor and must close it.
  return in;
}

// Hands each chunk of `in` to `take`; the cap holds for a file that grows
// while it is read.
template <typename Take>
Status read_chunks(int in, const SizeCap& cap, Take take) {
  char buffer[1 << 16];
  std::uintmax_t total = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(errno_text(errno));
    if (n == 0) return {};
    total += static_cast<std::uintmax_t>(n);
    // Checked before the chunk is handed on: with a cap of 100000, a first chunk of 65536 bytes
    // passes and a second full one is refused, so `take` may already have received a part.
    if (total > cap.max_bytes) return err(std::string(cap.too_large));
    TRY(take(std::string_view(buffer, static_cast<std::size_t>(n))));
  }
}

}  // namespace

// The source is opened first, so a refused one creates no temporary file. An error while reading
// fails the fill, and the helper then drops the temporary file instead of renaming it.
Status copy_file_atomically(const fs::path& source, const fs::path& target, SizeCap cap) {
  int in = TRY(open_regular(source, cap));
  Status copied = replace_with(target, [&](int out) {
    return read_chunks(in, cap, [&](std::string_view chunk) { return write_all(out, chunk); });
  });
  ::close(in);
  return copied;
}

Result<std::string> read_regular_file(const fs::path& source, SizeCap cap, bool follow_links) {
  int in = TRY(open_regular(source, cap, follow_links));
  std::string bytes;
  Status read = read_chunks(in, cap, [&](std::string_view chunk) -> Status {
    bytes.append(chunk);
    return {};
  });
  ::close(in);
  // Returned only after the close, so a failed read does not leak the descriptor.
  TRY(std::move(read));
  return bytes;
}

}  // namespace tesmora
