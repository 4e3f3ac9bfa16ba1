#include "util/file_identity.h"

#include <sys/stat.h>

#include <chrono>

namespace tesmora {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

bool changed_lately(const FileIdentity& identity) {
  const int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A change time ahead of the clock (the clock was set back) counts as lately.
  return now - identity.changed_ns < 1'000'000'000;
}

}  // namespace tesmora
