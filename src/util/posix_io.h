#pragma once

// Small pieces of plain POSIX file work shared by the writers and readers
// that use descriptors directly.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "util/result.h"

namespace tesmora {

// The system's text for an errno value ("No such file or directory"); a
// full disk in the words a person looks for.
inline std::string errno_text(int code) {
  if (code == ENOSPC || code == EDQUOT) return "Not enough free disk space";
  return std::error_code(code, std::generic_category()).message();
}

// Writes all of `bytes`, retrying interrupted and short writes.
inline Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(errno_text(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// The same at `offset`, the file's own position left alone.
inline Status pwrite_all(int fd, std::string_view bytes, uint64_t offset) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(errno_text(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return {};
}

// Reads `size` bytes at `offset` into `out`; an end of file before them is
// an error.
inline Status pread_exact(int fd, char* out, std::size_t size, uint64_t offset) {
  while (size > 0) {
    ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(errno_text(errno));
    if (n == 0) return err(errno_text(EIO));
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return {};
}

}  // namespace tesmora
