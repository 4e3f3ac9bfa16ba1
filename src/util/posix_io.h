#pragma once

// Small pieces of plain POSIX file work shared by the writers and readers
// that use descriptors directly.

#include <unistd.h>

#include <cerrno>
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

}  // namespace tesmora
