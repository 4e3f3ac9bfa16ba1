#pragma once

// Reading a whole file with plain read(2), for files a stream handles badly:
// /proc entries of processes that may end meanwhile (a stream throws on the
// failed read) and files that may be directories or unreadable. Kept in the
// header: the headless browser client uses it and links libc only.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tesmora {

// The file's bytes into `text` (its memory kept where it is large enough);
// false when it cannot be opened or a read fails.
inline bool read_whole_file_into(const std::filesystem::path& path, std::string& text) {
  text.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A regular file's size is known: read it in one piece where possible
  // (/proc entries say 0 and are read on in small pieces).
  struct stat st {};
  std::size_t chunk = 4096;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    chunk = static_cast<std::size_t>(st.st_size) + 1;
  }
  for (;;) {
    const std::size_t at = text.size();
    text.resize(at + chunk);
    ssize_t n = ::read(fd, text.data() + at, chunk);
    if (n < 0 && errno == EINTR) {
      text.resize(at);
      continue;
    }
    if (n < 0) {
      ::close(fd);
      return false;
    }
    text.resize(at + static_cast<std::size_t>(n));
    if (n == 0) break;
    chunk = 65536;
  }
  ::close(fd);
  return true;
}

// The file's bytes; nullopt when it cannot be opened or a read fails.
inline std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::string text;
  if (!read_whole_file_into(path, text)) return std::nullopt;
  return text;
}

// A regular file's bytes; nullopt when the path is anything else (a folder,
// a FIFO, a device), missing, or cannot be read to its end.
inline std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return read_whole_file(path);
}
// The same into `bytes`, its memory kept where it is large enough.
inline bool read_file_bytes_into(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  return read_whole_file_into(path, bytes);
}

}  // namespace tesmora
