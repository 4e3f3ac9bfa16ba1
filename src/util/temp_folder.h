#pragma once

// A folder of its own in the system's temporary folder ($TMPDIR, else
// /tmp), removed with everything in it when its owner ends.

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace tesmora {

class TempFolder {
 public:
  // A new folder named `prefix` + six random characters, readable by the
  // user only. The error is the file system's text.
  static Result<TempFolder> create(std::string_view prefix);

  TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;
  ~TempFolder();  // a failure to remove is ignored

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace tesmora
