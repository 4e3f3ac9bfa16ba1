#pragma once

// A folder of its own in the system's temporary folder ($TMPDIR, else
// /tmp), removed with everything in it when its owner ends, or when the
// program quits first.

#include <filesystem>
#include <string_view>

#include "util/exit_cleanup.h"
#include "util/result.h"

namespace tesmora {

class TempFolder {
 public:
  // A new folder named `prefix` + six random characters, readable by the
  // user only. The error is the file system's text.
  static Result<TempFolder> create(std::string_view prefix);

  TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)), on_exit_(other.on_exit_) {
    other.path_.clear();
    other.on_exit_ = 0;
  }
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;
  ~TempFolder();  // a failure to remove is ignored

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempFolder(std::filesystem::path path);
  std::filesystem::path path_;
  exit_cleanup::Id on_exit_ = 0;
};

}  // namespace tesmora
