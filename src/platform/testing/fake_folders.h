#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/folders.h"

namespace tesmora::platform::testing {

// Folders under one root: root/app-data, root/cache and root/state. The cache
// and state folders are created on first use, like the real ones. A test can
// make the application data folder unknown.
class FakeFolders final : public Folders {
 public:
  explicit FakeFolders(std::filesystem::path root);

  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> cache_dir() const override;
  Result<std::filesystem::path> state_dir() const override;

  // From now on app_data_dir fails with this text (nullopt: works again).
  void fail_app_data(std::optional<std::string> error);

 private:
  std::filesystem::path root_;
  mutable std::mutex mutex_;
  std::optional<std::string> app_data_error_;
};

}  // namespace tesmora::platform::testing
