#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/folders.h"

namespace tesmora::platform::linux_backend {

// The folders of the XDG base-directory rules. A relative or empty XDG
// variable counts as unset. The cache and state folders are private: created
// 0700 and refused unless they are real directories of the expected owner.
class XdgFolders final : public Folders {
 public:
  struct Options {
    // Reads an environment variable (HOME, XDG_*); nullopt when unset.
    std::function<std::optional<std::string>(const char*)> getenv;
    // The user the private folders must belong to.
    uid_t owner;
  };

  explicit XdgFolders(Options options);

  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> cache_dir() const override;
  Result<std::filesystem::path> state_dir() const override;

  // The base folder an XDG variable names (an absolute path only), else the
  // home folder's `home_relative`: the one rule every folder of the program
  // (and WebKit's and the autostart entry's) is found by.
  Result<std::filesystem::path> base_dir(const char* variable, const char* home_relative) const;

 private:
  Result<std::filesystem::path> home() const;
  Result<std::filesystem::path> private_dir(const char* variable, const char* home_relative) const;

  Options options_;
};

// The process environment and the effective user.
std::shared_ptr<XdgFolders> make_xdg_folders();

}  // namespace tesmora::platform::linux_backend
