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

// The file's bytes; nullopt when it cannot be opened or a read fails.
inline std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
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
      return std::nullopt;
    }
    text.resize(at + static_cast<std::size_t>(n));
    if (n == 0) break;
    chunk = 65536;
  }
  ::close(fd);
  return text;
}

// A regular file's bytes; nullopt when the path is anything else (a folder,
// a FIFO, a device), missing, or cannot be read to its end.
inline std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return read_whole_file(path);
}

}  // namespace tesmora
