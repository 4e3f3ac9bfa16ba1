#pragma once

// Limits the size of files this process and its children write, for the
// life of the object, so a write is cut off where the test wants it.

#include <sys/resource.h>

namespace tesmora::e2e {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_size_);
    ::getrlimit(RLIMIT_CORE, &old_core_);
    rlimit size = old_size_, core = old_core_;
    size.rlim_cur = bytes;
    core.rlim_cur = 0;  // no core file from the signal
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::setrlimit(RLIMIT_CORE, &core);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_size_);
    ::setrlimit(RLIMIT_CORE, &old_core_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_size_{}, old_core_{};
};

}  // namespace tesmora::e2e
