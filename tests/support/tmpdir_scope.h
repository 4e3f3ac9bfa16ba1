#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tesmora::test {

// Points $TMPDIR, the system's temporary folder, at `folder` while it lives
// (the folder need not exist), and puts the old value back after.
class TmpdirScope {
 public:
  explicit TmpdirScope(const std::filesystem::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpdirScope() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TmpdirScope(const TmpdirScope&) = delete;
  TmpdirScope& operator=(const TmpdirScope&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace tesmora::test
