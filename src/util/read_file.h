#pragma once

// Reading a whole file with plain read(2), for files a stream handles badly:
// /proc entries of processes that may end meanwhile (a stream throws on the
// failed read) and files that may be directories or unreadable. Kept in the
// header: the headless browser client uses it and links libc only.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

namespace tesmora {

// The file's bytes; nullopt when it cannot be opened or a read fails.
inline std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace tesmora
