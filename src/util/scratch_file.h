#pragma once

// A file without a name, for data that a writer gathers before it knows
// where it goes and that is too large to hold in memory meanwhile: made in
// the system's temporary folder ($TMPDIR, else /tmp), or in memory where
// that folder takes no such file. No other program sees it, and it is gone
// when its owner closes it, also when the program is killed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "util/result.h"

namespace tesmora {

// `size` bytes at `offset` of a file.
struct FilePiece {
  uint64_t offset = 0;
  uint64_t size = 0;
};

class ScratchFile {
 public:
  // The error is the file system's text.
  static Result<std::unique_ptr<ScratchFile>> create();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Appends `bytes` and tells where they went; several threads may append
  // at once. A failed append leaves the pieces before it as they were.
  Result<FilePiece> append(std::string_view bytes);
  // For readers that take a descriptor (positioned reads only: the file
  // offset is not used).
  int fd() const { return fd_; }

 private:
  explicit ScratchFile(int fd) : fd_(fd) {}
  int fd_;
  std::atomic<uint64_t> end_{0};
};

}  // namespace tesmora
